#pragma once
// A book opened for a test of the reader.

#include "epub/TEpuB.h"

#include <QString>
#include <memory>

namespace epubtest {

// The book at path, opened whole (Open raises what it raises).
inline std::unique_ptr<TEpuB> OpenBook(const QString& path)
{
    auto book = std::make_unique<TEpuB>();
    book->Open(path);
    return book;
}

}  // namespace epubtest
