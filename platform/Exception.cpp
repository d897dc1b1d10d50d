/*
 * Stores an error's message and help context at construction.
 */
#include "Exception.h"

#include <utility>

namespace orvanta {

// By value, so a caller's temporary moves in uncopied.
Exception::Exception(std::string Message, int HelpContext)
    : FMessage(std::move(Message)), FHelpContext(HelpContext)
{
}

} // namespace orvanta
