// Export macro of the library's public interface. The library is built with
// hidden symbols by default; every class of the interface carries JEX_API so
// that the shared object exports exactly that interface.
#ifndef JEX_JEXEXPORT_H
#define JEX_JEXEXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define JEX_API __attribute__((visibility("default")))
#else
#define JEX_API
#endif

#endif
