// The DOM handle layer in one include.
#ifndef JEX_DOM_DOM_H
#define JEX_DOM_DOM_H

#include "jex/dom/DOMString.h"
#include "jex/dom/DOM_DOMException.h"
#include "jex/dom/DOM_Document.h"
#include "jex/dom/DOM_Element.h"
#include "jex/dom/DOM_Node.h"

#endif
