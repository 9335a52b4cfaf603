#include "store/mounts.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qd {
namespace {

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r')) ++i;
        std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\n' && line[i] != '\r') ++i;
        if (i > b) out.push_back(line.substr(b, i - b));
    }
    return out;
}

// mountinfo writes a blank, tab, newline and backslash in paths as \ooo.
std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool hasOption(const std::string& options, std::string_view name) {
    std::size_t b = 0;
    while (b <= options.size()) {
        std::size_t e = options.find(',', b);
        if (e == std::string::npos) e = options.size();
        if (std::string_view(options).substr(b, e - b) == name) return true;
        b = e + 1;
    }
    return false;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// path is mountPoint or lies below it.
bool under(std::string_view path, std::string_view mountPoint) {
    if (mountPoint == "/") return startsWith(path, "/");
    if (!startsWith(path, mountPoint)) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

std::optional<MountEntry> parseMountInfoLine(std::string_view line) {
    const auto w = words(line);
    // id parent major:minor root mountpoint options [optional...] - type source superoptions
    std::size_t dash = 6;
    while (dash < w.size() && w[dash] != "-") ++dash;
    if (dash + 2 >= w.size()) return std::nullopt;
    MountEntry m;
    m.mountPoint = unescape(w[4]);
    m.fsType = std::string(w[dash + 1]);
    m.source = unescape(w[dash + 2]);
    m.options = std::string(w[5]);
    if (dash + 3 < w.size()) m.options += "," + std::string(w[dash + 3]);
    if (m.mountPoint.empty() || m.mountPoint[0] != '/') return std::nullopt;
    return m;
}

std::optional<MountEntry> mountOf(std::string_view path, std::string_view mountInfo) {
    std::optional<MountEntry> best;
    std::size_t b = 0;
    while (b < mountInfo.size()) {
        std::size_t e = mountInfo.find('\n', b);
        if (e == std::string_view::npos) e = mountInfo.size();
        if (auto m = parseMountInfoLine(mountInfo.substr(b, e - b)))
            if (under(path, m->mountPoint) && (!best || m->mountPoint.size() >= best->mountPoint.size())) best = m;
        b = e + 1;
    }
    return best;
}

LockSharing lockSharing(const MountEntry& m) {
    LockSharing r;
    const std::string& t = m.fsType;
    if (t == "cifs" || t == "smb3") {
        if (hasOption(m.options, "nobrl")) {
            r.shared = false;
            r.why = "SMB(cifs) 연결이 nobrl 옵션으로 되어 있어 레코드 잠금이 서버에 전해지지 않고 이 PC 안에만 걸립니다.";
            r.advice = "nobrl 없이 vers=3.0 이상으로 다시 연결하십시오. 예: mount -t cifs " + m.source + " " +
                       m.mountPoint + " -o vers=3.0,uid=사용자,gid=그룹";
        }
        return r;
    }
    if (t == "nfs" || t == "nfs4") {
        const char* local = hasOption(m.options, "nolock")            ? "nolock"
                            : hasOption(m.options, "local_lock=all")   ? "local_lock=all"
                            : hasOption(m.options, "local_lock=posix") ? "local_lock=posix"
                                                                       : nullptr;
        if (local) {
            r.shared = false;
            r.why = std::string("NFS 연결이 ") + local +
                    " 옵션으로 되어 있어 레코드 잠금이 서버에 전해지지 않고 이 PC 안에만 걸립니다.";
            r.advice = "NFS 버전 4로, nolock 과 local_lock 없이 다시 연결하십시오. 예: mount -t nfs4 " + m.source +
                       " " + m.mountPoint;
        }
        return r;
    }
    // FUSE file systems pass locks on only when they say so; these do.
    static const char* const fuseWithLocks[] = {"fuse.glusterfs", "fuse.ceph-fuse"};
    if (t == "fuse" || startsWith(t, "fuse.")) {
        for (const char* known : fuseWithLocks)
            if (t == known) return r;
        r.shared = false;
        r.why = "자료 폴더가 " + t +
                " 파일 시스템(FUSE)에 있습니다. 이런 연결(sshfs 등)은 레코드 잠금을 다른 PC에 전하지 않습니다.";
        r.advice = "자료 폴더를 SMB(cifs, vers=3.0 이상, nobrl 없이) 또는 NFS 버전 4로 연결하십시오.";
    }
    return r;
}

namespace {

// path: where the folder really is; shown: the folder as it was set.
std::string shareText(const std::string& shown, std::string path, std::string_view mountInfo) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto m = mountOf(path, mountInfo);
    if (!m) return {};
    const LockSharing s = lockSharing(*m);
    if (s.shared) return {};
    return "자료 폴더를 여러 PC가 안전하게 함께 쓸 수 없습니다.\r" + shown + "\r(" + m->source + ", " + m->fsType +
           ")\r\r" + s.why +
           "\r이대로 쓰면 두 PC가 같은 자료를 동시에 고쳐 서로의 작업을 덮어쓸 수 있습니다.\r\r" + s.advice;
}

}  // namespace

std::string unsafeShareText(const std::string& dataFolder, std::string_view mountInfo) {
    return shareText(dataFolder, dataFolder, mountInfo);
}

std::string unsafeShareText(const std::string& dataFolder) {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(dataFolder, ec);
    if (ec) return {};
    const std::filesystem::path real = std::filesystem::weakly_canonical(abs, ec);
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return shareText(dataFolder, (ec ? abs : real).string(), text.str());
}

}  // namespace qd
