/*
 * Constructors that build the messages of the exceptions declared in Exception.h, and Assert,
 * which throws EAssertionFailed when its condition is false.
 */
#include "Exception.h"

// what() shows "message (unit)", while AssertMessage keeps the bare message.
EAssertionFailed::EAssertionFailed(const std::string& message, std::string unitName)
    : Exception(message + " (" + unitName + ")"), FAssertMessage(message),
      FUnitName(std::move(unitName)) {}

EStringListError::EStringListError(int index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")"), FIndex(index) {}

ERegFileParseError::ERegFileParseError(std::size_t line, const std::string& what)
    : ERegistryException("line " + std::to_string(line) + ": " + what), FLine(line) {}

void Assert(bool condition, const std::string& message, const std::string& unitName) {
    if (!condition)
        throw EAssertionFailed(message, unitName);
}
