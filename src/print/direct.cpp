/*
 * rawLine and rawCp949 turn a template line into the bytes a raw printer gets. RawWriter opens its
 * sink on the first send and turns every failed open, write or close into a PrinterError.
 * DirectReportJob runs the page driver over an output with no sink, passing each record to the
 * DirectReport.
 */
#include "print/direct.h"

#include "print/fontcodes.h"
#include "store/codec.h"
#include "store/text.h"

namespace qd::print {

// Converts the whole text first and falls back to one character at a time. A character's length is
// capped at the bytes left, so a cut sequence at the end is read no further.
std::string rawCp949(std::string_view utf8) {
    if (auto whole = codec::tryToCp949(utf8)) return *whole;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n =
            std::min(utf8CharLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const auto one = codec::tryToCp949(utf8.substr(i, n));
        out += one ? *one : std::string("?");
        i += n;
    }
    return out;
}

// Control bytes leave the values before filling, so kDataHash, itself a control byte the fill puts
// in place of a data "#", survives until it is turned back into "#".
std::string rawLine(std::string_view templateLine, const PrintItems& items) {
    PrintItems clean = items;
    for (PrintItem& it : clean) it.value = withoutControls(it.value);
    std::string line = fillItems(templateLine, clean);
    for (char& c : line)
        if (c == kDataHash) c = '#';
    return line;
}

// The close result is not checked here, so the destructor never throws.
RawWriter::~RawWriter() {
    if (open_) sink_.close();
}

void RawWriter::open() {
    if (open_) return;
    if (!sink_.open()) throw PrinterError(sink_.error());
    open_ = true;
}

void RawWriter::send(std::string_view bytes) {
    if (!open_) open();
    if (!sink_.write(bytes)) throw PrinterError(sink_.error());
}

void RawWriter::command(std::string_view bytes) { send(bytes); }

void RawWriter::line(std::string_view templateLine, const PrintItems& items) {
    send(rawCp949(rawLine(templateLine, items)) + "\r\n");
}

// open_ is cleared before closing, so a close that fails is not tried again by the destructor.
void RawWriter::close() {
    if (!open_) return;
    open_ = false;
    if (!sink_.close()) throw PrinterError(sink_.error());
}

// The members are built in the order they are declared, so job_ is built last and gets records_
// and none_ already built.
DirectReportJob::DirectReportJob(DirectReport& report, std::string title, int startIndex,
                                 bool oneRecord, int copies)
    : records_(report),
      none_(OutputMode::Printer, PageLayout{}, nullptr),
      job_(records_, none_, std::move(title), startIndex, oneRecord, copies) {}

}  // namespace qd::print
