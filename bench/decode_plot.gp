# Decode time of a list reply against its number of entries (log-log): the
# library, the gSOAP peer and the plain parses of the same texts. Called by
# run_all.sh with datafile and outfile set; the data file has one block per
# series (its title in the first line, then entries and ms per reply).
set terminal svg size 760,480 dynamic font "sans,11"
set output outfile
set title "List reply decoding: time against entries"
set xlabel "entries"
set ylabel "time per reply (ms)"
set logscale xy
set xrange [700:150000]
set grid
set key top left
set format x "%.0s%c"
stats datafile using 1 nooutput
plot for [i=0:STATS_blocks-1] datafile index i using 1:2 with linespoints lw 2 pt (5 + 2 * (i % 3)) \
       title columnheader(1)
