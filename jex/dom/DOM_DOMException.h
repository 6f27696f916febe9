// DOM_DOMException: the exception of the DOM handle layer, a copyable value
// carrying the XML library's DOM error code (the W3C DOM codes).
#ifndef JEX_DOM_DOM_DOMEXCEPTION_H
#define JEX_DOM_DOM_DOMEXCEPTION_H

#include "jex/JexExport.h"

// The exception of the DOM handle layer (see above).
class JEX_API DOM_DOMException {
 public:
  // The W3C DOM error codes.
  enum ExceptionCode {
    INDEX_SIZE_ERR = 1,
    DOMSTRING_SIZE_ERR = 2,
    HIERARCHY_REQUEST_ERR = 3,
    WRONG_DOCUMENT_ERR = 4,
    INVALID_CHARACTER_ERR = 5,
    NO_DATA_ALLOWED_ERR = 6,
    NO_MODIFICATION_ALLOWED_ERR = 7,
    NOT_FOUND_ERR = 8,
    NOT_SUPPORTED_ERR = 9,
    INUSE_ATTRIBUTE_ERR = 10,
    INVALID_STATE_ERR = 11,
    SYNTAX_ERR = 12,
    INVALID_MODIFICATION_ERR = 13,
    NAMESPACE_ERR = 14,
    INVALID_ACCESS_ERR = 15
  };

  DOM_DOMException() = default;
  // An exception with an error code, and its copies.
  //@{
  explicit DOM_DOMException(short c) : code(c) {}
  DOM_DOMException(const DOM_DOMException&) = default;
  DOM_DOMException& operator=(const DOM_DOMException&) = default;
  virtual ~DOM_DOMException() = default;
  //@}

  // The error code (an ExceptionCode).
  short code = 0;
};

#endif
