// Whether the data folder's file system carries byte-range locks to the
// other PCs. The table engine keeps two writers apart with record locks; on a
// mount that keeps locks on this PC only (a cifs mount with nobrl, NFS with
// nolock or local_lock=all|posix, sshfs and most FUSE file systems) every PC
// locks alone and they overwrite each other's work while all looks fine.
//
// The decision reads /proc/self/mountinfo: the mount that holds the folder,
// its file-system type and its options.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qd {

// One line of /proc/self/mountinfo, the fields the decision needs.
struct MountEntry {
    std::string mountPoint;  // octal escapes (\040 for a blank) undone
    std::string fsType;      // "cifs", "nfs4", "fuse.sshfs", ...
    std::string source;      // "//server/share", "server:/export", ...
    std::string options;     // per-mount and file-system options, joined with ','
};

// Reads one mountinfo line; nullopt for a line that is not one.
std::optional<MountEntry> parseMountInfoLine(std::string_view line);

// The mount that holds path (an absolute path, symbolic links resolved): the
// mount whose mount point is the longest one that is path or a folder above
// it; of two on one mount point, the later (it covers the earlier).
std::optional<MountEntry> mountOf(std::string_view path, std::string_view mountInfo);

struct LockSharing {
    bool shared = true;  // locks reach the other PCs (or the folder is local)
    std::string why;     // when not: what keeps them on this PC
    std::string advice;  // when not: the mount to use instead
};

// Whether locks taken on this mount are seen by other PCs using it.
LockSharing lockSharing(const MountEntry& mount);

// The text shown at every start when the data folder cannot be shared safely;
// empty when it can (or when its mount cannot be found).
std::string unsafeShareText(const std::string& dataFolder, std::string_view mountInfo);

// The same for the running system: resolves the folder and reads
// /proc/self/mountinfo.
std::string unsafeShareText(const std::string& dataFolder);

}  // namespace qd
