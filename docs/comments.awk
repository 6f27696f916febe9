# Input filter of the API reference (Doxyfile.in): the headers are written
# with plain // comments, which Doxygen would not read. This turns them into
# Doxygen comments on the fly, leaving the files as they are:
# - the comment that opens a header becomes the file's description;
# - a comment line of its own becomes a /// line, which documents the
#   declaration after it;
# - a comment after a member, an enumerator or a parameter on the same line
#   becomes a ///< comment, which documents that member;
# - a line with a /// comment is a Doxygen comment already and is passed
#   as it is;
# - the lines //@{ and //@} around a run of declarations make the comment
#   before //@{ document each declaration of the run (a member group).
# Comment text is prose, not Doxygen markup: the characters Doxygen would
# read as commands, links or HTML are escaped. Lines are passed through one
# for one, so Doxygen's line numbers stay true.
function prose(text) {
  gsub(/\\/, "&&", text)
  gsub(/[#<>&@$%]/, "\\\\&", text)
  return text
}
BEGIN { opening = 1 }
{
  line = $0
  if (opening) {
    if (line ~ /^\/\//) {
      sub(/^\/\/ ?/, "", line)
      print "/// " prose(line) (NR == 1 ? " \\file" : "")
      next
    }
    opening = 0
  }
  if (line ~ /\/\/\// && line !~ /"[^"]*\/\/\//) {
    # Already a Doxygen comment (/// or ///<): passed as it is.
  } else if (line ~ /^[ \t]*\/\/@[{}][ \t]*$/) {
    sub(/\/\/@/, "///@", line)
  } else if (line ~ /^[ \t]*\/\//) {
    match(line, /\/\//)
    line = substr(line, 1, RSTART - 1) "///" prose(substr(line, RSTART + 2))
  } else if (line ~ /[;,{)][ \t]+\/\/ /) {
    # A trailing comment: the // after code, not one inside a string.
    match(line, /[;,{)][ \t]+\/\/ /)
    head = substr(line, 1, RSTART)
    rest = substr(line, RSTART + 1)
    match(rest, /\/\/ /)
    line = head substr(rest, 1, RSTART - 1) "///< " prose(substr(rest, RSTART + 3))
  }
  print line
}
