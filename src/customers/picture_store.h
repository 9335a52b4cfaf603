// The customer's picture file IMAGE/M<number>.OLE: what it holds and
// writing a new one. New pictures are stored as PNG or JPEG bytes under that
// name; an older file that is a compound file with an embedded object is
// read for the picture inside it and never written over unless a new
// picture is saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qd {

// A picture file larger than this is not read (it is Unreadable, with why).
inline constexpr std::uintmax_t kMaxPictureFileBytes = 32u << 20;

struct StoredPicture {
    enum class State { None, Picture, Unreadable };
    State state = State::None;
    std::string bytes;  // PNG, JPEG, BMP or GIF bytes when state is Picture
    std::string path;   // the file, also when there is none yet
    std::string why;    // for the operator when Unreadable for a reason of its own (too large)
};

// The customer's picture. Throws CustomerError for a number that cannot be
// part of a file name; never std::bad_alloc for what a file holds.
StoredPicture readCustomerPicture(const std::string& dataFolder, std::string_view number);

// Writes PNG or JPEG bytes as the customer's picture (the IMAGE folder is
// made when missing; the file is replaced whole by a rename). Throws
// std::invalid_argument for other bytes, std::runtime_error when the file
// cannot be written (the old one is kept).
void saveCustomerPicture(const std::string& dataFolder, std::string_view number,
                         std::string_view bytes);

// Removes the picture and its display setting; false when there was no file.
// Throws std::runtime_error when the file is there but cannot be removed.
bool removeCustomerPicture(const std::string& dataFolder, std::string_view number);

// The program this PC edits pictures with: [IMAGE] Editor of this PC's
// LOG/SLUSER.INI, a program name or path (trimmed); empty when none is set
// and the desktop's default program for the file is used. It is run with the
// file as its one argument, never through a shell.
std::string pictureEditorProgram(const std::string& programLog);
// Writes it (blank: back to the desktop's default). Throws std::runtime_error
// when the file cannot be written; refuses a line break with
// std::invalid_argument.
void setPictureEditorProgram(const std::string& programLog, std::string_view program);

}  // namespace qd
