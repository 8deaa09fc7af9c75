#pragma once
// The failure of an export that could not write its files: the text says which file and why
// ("Fisierul /x/Date_123v2.xml nu poate fi scris: No space left on device"). Shown by the
// program's general error handling; an export that throws it has left no file of its own behind.

#include "base/Error.h"

namespace fx {

class ExportError : public Error {
public:
    using Error::Error;
};

} // namespace fx
