#pragma once
// The exception family every failure of the editor belongs to. Plain C++: the record and mask
// code throws these without knowing anything about the user interface.

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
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
TF_EXCEPTION_CLASS(EWriteError)
TF_EXCEPTION_CLASS(EOutOfResources)
TF_EXCEPTION_CLASS(EVariantOverflowError)
TF_EXCEPTION_CLASS(EVariantTypeCastError)

#undef TF_EXCEPTION_CLASS
