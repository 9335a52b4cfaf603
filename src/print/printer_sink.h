// Raw output to a printer: bytes as they are (receipt printer commands and
// CP949 text). A sink writes and reports its failure; it never throws.
// The file sink writes to a file (a device file, or any file for tests and
// for offices that collect the bytes).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qd::print {

class PrinterSink {
public:
    virtual ~PrinterSink() = default;
    // False when the bytes did not all go out; error() says why.
    virtual bool open() = 0;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool close() = 0;
    virtual std::string error() const = 0;
};

class FilePrinterSink : public PrinterSink {
public:
    explicit FilePrinterSink(std::string path) : path_(std::move(path)) {}
    ~FilePrinterSink() override;
    bool open() override;
    bool write(std::string_view bytes) override;
    bool close() override;
    std::string error() const override { return error_; }

private:
    std::string path_;
    std::FILE* f_ = nullptr;
    std::string error_;
};

}  // namespace qd::print
