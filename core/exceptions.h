#pragma once
// The exception family every failure of the editor belongs to. Plain C++: the record and mask
// code throws these without knowing anything about the user interface.

#include <exception>
#include <string>
#include <utility>

namespace Tallyforge {

// How a message's bytes are read. The editor's texts are bytes in the system's code page, and
// most messages quote them. A message that names a file holds the path as the file system names
// it, decoded, and so is UTF-8: a name may use any character.
enum class MessageEncoding { CodePage, Utf8 };

class Exception : public std::exception {
public:
    explicit Exception(std::string message, MessageEncoding encoding = MessageEncoding::CodePage,
                       int systemError = 0)
        : message_(std::move(message)), encoding_(encoding), systemError_(systemError) {}
    const std::string& Message() const noexcept { return message_; }
    MessageEncoding Encoding() const noexcept { return encoding_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The system's own error code for why the failure happened (errno; GetLastError on
    // Windows), taken where it happened, on whatever thread; 0 when the system gave none. It
    // travels as a number: the report turns it into the system's words.
    int SystemError() const noexcept { return systemError_; }

private:
    std::string message_;
    MessageEncoding encoding_;
    int systemError_;
};

#define TF_EXCEPTION_CLASS(Name)                                                                   \
    class Name : public Exception {                                                                \
    public:                                                                                        \
        using Exception::Exception;                                                                \
    };

TF_EXCEPTION_CLASS(EConvertError)
TF_EXCEPTION_CLASS(ERangeError)
TF_EXCEPTION_CLASS(EFOpenError)
TF_EXCEPTION_CLASS(EFCreateError)
TF_EXCEPTION_CLASS(EReadError)
TF_EXCEPTION_CLASS(EWriteError)
TF_EXCEPTION_CLASS(EOutOfResources)
TF_EXCEPTION_CLASS(EVariantOverflowError)
TF_EXCEPTION_CLASS(EVariantTypeCastError)

#undef TF_EXCEPTION_CLASS

// The two texts the user reads when memory runs out, each written only here: a load or an
// insert the store cannot hold, and any other allocation that failed.
inline constexpr const char* kUnableToInsertLine = "Unable to insert a line";
inline constexpr const char* kOutOfMemory = "Out of memory";

} // namespace Tallyforge
