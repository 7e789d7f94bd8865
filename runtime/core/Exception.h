// Exception classes of the component runtime stand-in.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

// Base of every error the add-in raises; carries a user-readable message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }

private:
    std::string FMessage;
};

// A broken contract: the message and the name of the unit that checked it.
class EAssertionFailed : public Exception {
public:
    EAssertionFailed(const std::string& message, std::string unitName);
    const std::string& AssertMessage() const noexcept { return FAssertMessage; }
    const std::string& UnitName() const noexcept { return FUnitName; }

private:
    std::string FAssertMessage;
    std::string FUnitName;
};

// Raised by the string list on an index outside the list: "List index out of bounds (%d)".
class EStringListError : public Exception {
public:
    explicit EStringListError(int index);
    int Index() const noexcept { return FIndex; }

private:
    int FIndex;
};

// Raised when a component stream cannot be read.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// Raised by the registry stand-in (unreadable file, wrong value type, refused write).
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// Raised when a .reg file cannot be parsed: the message starts "line N: ", and Line() is N,
// counted from 1, so that a caller can act on the line without reading the text.
class ERegFileParseError : public ERegistryException {
public:
    ERegFileParseError(std::size_t line, const std::string& what);
    std::size_t Line() const noexcept { return FLine; }

private:
    std::size_t FLine;
};

// Raises EAssertionFailed when the condition does not hold.
void Assert(bool condition, const std::string& message, const std::string& unitName);

// Raised by a save told which version of the registry file it merged against, when another is
// in place: someone replaced the file meanwhile. The caller reads it again and merges again.
class ERegistryChanged : public ERegistryException {
public:
    using ERegistryException::ERegistryException;
};
