#pragma once

#include <exception>
#include <string>

namespace orvanta {

// Root of the errors this system raises on purpose: a message for the user and a
// help context number (0 when there is no help topic).
class Exception : public std::exception {
public:
    explicit Exception(std::string Message, int HelpContext = 0);

    const std::string& Message() const noexcept { return FMessage; }
    int HelpContext() const noexcept { return FHelpContext; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
    int FHelpContext;
};

} // namespace orvanta
