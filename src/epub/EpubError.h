#pragma once
// Errors raised by the book reader. what() is a UTF-8 message.

#include <stdexcept>
#include <string>

// A book that cannot be read: no container document, no rootfiles, no spine, no manifest.
class EpubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A container, package or NCX document that is not well-formed XML (or is beyond the reader's limits).
class XmlParseError : public EpubError {
public:
    using EpubError::EpubError;
};
