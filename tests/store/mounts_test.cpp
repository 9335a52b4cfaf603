/*
 * Checks the mount helpers against literal text in the Linux mountinfo layout, so no real mounts
 * are needed. parseMountInfoLine reads one line, and lockSharing turns the parsed mount into a
 * shared flag with a reason and advice. mountOf picks, from a whole mount text, the mount that
 * holds a given path. unsafeShareText combines the two into a message for the operator, and
 * returns an empty text when the folder's mount is shared.
 */
#include "store/mounts.h"

#include <gtest/gtest.h>

#include <string>

using qd::MountEntry;

TEST(Mounts, LockSharingDecidedFromTheMountLine) {
    struct Case {
        const char* line;
        bool shared;
        const char* why;  // a part of the reason when not shared
    };
    // The cases pin down the rules. nobrl on cifs or smb3, nolock on nfs, and local_lock=all or
    // local_lock=posix make a mount unshared, while local_lock=none or local_lock=flock leave it
    // shared. fuse, fuse.sshfs and fuse.rclone are refused by type, yet fuse.glusterfs, fuseblk,
    // tmpfs and ext4 pass.
    const Case cases[] = {
        {"30 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro", true, ""},
        {"41 30 0:40 / /mnt/data rw,relatime shared:20 - cifs //srv/quick rw,vers=3.1.1,cache=strict,username=desk,"
         "uid=1000,noforceuid,addr=192.168.0.2,file_mode=0755,actimeo=1",
         true, ""},
        {"41 30 0:40 / /mnt/data rw,relatime - cifs //srv/quick rw,vers=3.0,nobrl,uid=1000", false, "nobrl"},
        {"41 30 0:40 / /mnt/data rw,relatime - smb3 //srv/quick rw,vers=3.0,nobrl", false, "nobrl"},
        // An option that only starts like nobrl is another option.
        {"41 30 0:40 / /mnt/data rw,relatime - cifs //srv/quick rw,vers=3.0,nobrlx", true, ""},
        {"42 30 0:41 / /mnt/data rw,relatime - nfs4 srv:/quick rw,vers=4.2,rsize=1048576,hard,proto=tcp,"
         "local_lock=none,addr=192.168.0.2",
         true, ""},
        {"42 30 0:41 / /mnt/data rw,relatime - nfs srv:/quick rw,vers=3,nolock,proto=tcp,addr=192.168.0.2", false,
         "nolock"},
        {"42 30 0:41 / /mnt/data rw,relatime - nfs srv:/quick rw,vers=3,proto=tcp,local_lock=all", false,
         "local_lock=all"},
        {"42 30 0:41 / /mnt/data rw,relatime - nfs4 srv:/quick rw,vers=4.1,local_lock=posix", false,
         "local_lock=posix"},
        {"42 30 0:41 / /mnt/data rw,relatime - nfs4 srv:/quick rw,vers=4.1,local_lock=flock", true, ""},
        {"43 30 0:42 / /mnt/data rw,nosuid,nodev,relatime - fuse.sshfs desk@srv:/quick rw,user_id=1000,group_id=1000",
         false, "fuse.sshfs"},
        {"43 30 0:42 / /mnt/data rw,nosuid,nodev - fuse.rclone srv: rw,user_id=1000", false, "fuse.rclone"},
        {"43 30 0:42 / /mnt/data rw,nosuid,nodev - fuse srv rw,user_id=1000", false, "fuse"},
        {"43 30 0:42 / /mnt/data rw,relatime - fuse.glusterfs srv:/quick rw,user_id=0", true, ""},
        {"44 30 8:17 / /mnt/usb rw,relatime - fuseblk /dev/sdb1 rw,user_id=0,allow_other", true, ""},
        {"45 30 0:43 / /mnt/data rw,relatime - tmpfs tmpfs rw,size=1024k", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line is in mountinfo order: ids, device, root, mount point and mount options, then
        // a lone dash, then filesystem type, source and superblock options, which is where these
        // cases put nobrl, nolock and local_lock.
        const auto m = qd::parseMountInfoLine(c.line);
        ASSERT_TRUE(m.has_value());
        const qd::LockSharing s = qd::lockSharing(*m);
        EXPECT_EQ(s.shared, c.shared);
        if (!c.shared) {
            // The expected reason is matched as a substring of why, so the fuse case passes on any
            // reason mentioning fuse. The advice is only checked to be non-empty.
            EXPECT_NE(s.why.find(c.why), std::string::npos) << s.why;
            EXPECT_FALSE(s.advice.empty());
        }
    }
}

TEST(Mounts, TheFolderBelongsToTheDeepestMountAbove) {
    // The last line is not in mountinfo form, and mountOf must skip it rather than fail. The \040
    // in the office share line is the octal escape mountinfo uses for a blank.
    const std::string info =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "40 22 0:40 / /mnt rw,relatime - tmpfs tmpfs rw\n"
        "41 40 0:41 / /mnt/data rw,relatime - cifs //srv/quick rw,vers=3.0,nobrl\n"
        "42 40 0:42 / /mnt/data2 rw,relatime - nfs4 srv:/other rw,vers=4.2\n"
        "43 22 0:43 / /srv/office\\040share rw,relatime - fuse.sshfs desk@srv:/q rw\n"
        "not a mount line\n";
    struct Case {
        const char* path;
        const char* mountPoint;
        const char* type;
    };
    const Case cases[] = {
        {"/mnt/data", "/mnt/data", "cifs"},
        {"/mnt/data/QUICK", "/mnt/data", "cifs"},
        {"/mnt/data2/QUICK", "/mnt/data2", "nfs4"},  // not below /mnt/data
        {"/mnt/database", "/mnt", "tmpfs"},
        {"/home/desk/quick", "/", "ext4"},
        {"/srv/office share/DATA", "/srv/office share", "fuse.sshfs"},  // \040 is a blank
    };
    for (const Case& c : cases) {
        const auto m = qd::mountOf(c.path, info);
        ASSERT_TRUE(m.has_value()) << c.path;
        EXPECT_EQ(m->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(m->fsType, c.type) << c.path;
    }
    // A mount made later on the same point covers the earlier one.
    const std::string stacked = info + "50 22 0:50 / /mnt/data rw - cifs //srv/quick rw,vers=3.0\n";
    // The stacked mount with id 50 has no nobrl, so a shared result shows that mountOf chose the
    // later line over the earlier nobrl one.
    EXPECT_TRUE(qd::lockSharing(*qd::mountOf("/mnt/data/QUICK", stacked)).shared);
}

TEST(Mounts, TheOperatorIsToldWhyAndWhatToDoOnlyForAnUnsafeFolder) {
    const std::string info =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "41 22 0:41 / /mnt/data rw,relatime - cifs //srv/quick rw,vers=3.0,nobrl\n";
    // The path lies on the nobrl cifs mount, so the text must carry the refusal phrase, the folder
    // as given, the source //srv/quick, the reason and other options of that mount such as
    // vers=3.0.
    const std::string text = qd::unsafeShareText("/mnt/data/QUICK/", info);
    EXPECT_NE(text.find("안전하게 함께 쓸 수 없습니다"), std::string::npos) << text;
    EXPECT_NE(text.find("/mnt/data/QUICK/"), std::string::npos) << text;
    EXPECT_NE(text.find("//srv/quick"), std::string::npos) << text;
    EXPECT_NE(text.find("nobrl"), std::string::npos) << text;
    EXPECT_NE(text.find("vers=3.0"), std::string::npos) << text;
    // A path outside /mnt resolves to the ext4 root mount, which is shared, so no text is
    // produced.
    EXPECT_EQ(qd::unsafeShareText("/home/desk/QUICK/", info), "");
    // This machine's own folder: local, nothing to say.
    EXPECT_EQ(qd::unsafeShareText("/tmp"), "");
}
