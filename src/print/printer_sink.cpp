/*
 * Writes raw bytes to a file opened on demand, recording each failure as text in error_ instead of
 * throwing. Calls go open, write, close; the destructor closes a file left open without reporting.
 */
#include "print/printer_sink.h"

#include <cerrno>
#include <cstring>

namespace qd::print {

FilePrinterSink::~FilePrinterSink() {
    if (f_) std::fclose(f_);
}

bool FilePrinterSink::open() {
    if (f_) return true;
    // "wb" empties an existing file. A second open while the file is open does nothing.
    f_ = std::fopen(path_.c_str(), "wb");
    if (!f_) error_ = path_ + ": " + std::strerror(errno);
    return f_ != nullptr;
}

bool FilePrinterSink::write(std::string_view bytes) {
    if (!f_) {
        if (error_.empty()) error_ = path_ + ": not open";
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) {
        error_ = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool FilePrinterSink::close() {
    // Once closed, the result is whether an error was recorded, so a failed open or write still
    // reports false.
    if (!f_) return error_.empty();
    const bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
    if (!ok) error_ = path_ + ": " + std::strerror(errno);
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (ok && !closed) error_ = path_ + ": " + std::strerror(errno);
    return ok && closed;
}

}  // namespace qd::print
