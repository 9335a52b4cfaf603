#include "store/rights.h"

#include "store/codec.h"
#include "store/ini.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace qd;

namespace {

constexpr Right kAll[] = {Right::Add, Right::Rep, Right::Del, Right::Prt, Right::Sup};

class Rights : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qd_rights_" + std::to_string(std::random_device{}()));
        programLog = (root / "prog" / "LOG").string();
        dataLog = (root / "data" / "LOG").string();
        fs::create_directories(programLog);
        signOut();
    }
    void TearDown() override {
        signOut();
        fs::remove_all(root);
    }

    void write(const std::string& folder, const std::string& name, const std::string& utf8) {
        fs::create_directories(folder);
        std::ofstream(fs::path(folder) / name, std::ios::binary) << codec::toCp949(utf8);
    }
    void passwordsOn() { write(dataLog, "SLUSER.INI", "[PASS]\r\nPassNoUse=N\r\n"); }
    // An operator with a password, written through the store's own functions.
    void addOperator(const std::string& id, const std::string& name, bool sup, bool del,
                     const std::string& password) {
        Operator op;
        op.id = id;
        op.name = name;
        op.sup = sup;
        op.del = del;
        ASSERT_EQ(saveOperator(dataLog, op), OperatorChange::Ok);
        ASSERT_EQ(setPassword(dataLog, id, password), OperatorChange::Ok);
    }
    // Turns the store into something that cannot be read.
    void breakStore() {
        fs::remove(fs::path(dataLog) / kOperatorStoreFile);
        fs::create_directories(fs::path(dataLog) / kOperatorStoreFile);
    }
    bool any() {
        for (Right r : kAll)
            if (hasRight(r, programLog, dataLog)) return true;
        return false;
    }

    fs::path root;
    std::string programLog, dataLog;
};

}  // namespace

TEST_F(Rights, PasswordsOffGrantsEverythingAndNamesComeFromThisPc) {
    // No data LOG at all, then PassNoUse "Y": rights ignore the per-PC "N".
    write(programLog, "SLSTRING.INI", "[PASS]\r\nREP=N\r\nNAME=김기사\r\nID=kim\r\n");
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(passwordsOff(dataLog));
        for (Right r : kAll) EXPECT_TRUE(hasRight(r, programLog, dataLog)) << rightKey(r);
        EXPECT_EQ(operatorName(programLog, dataLog), "김기사");
        EXPECT_EQ(operatorId(programLog, dataLog), "KIM");
        write(dataLog, "SLUSER.INI", "[PASS]\r\nPassNoUse=Y\r\n");
    }
    fs::remove(fs::path(programLog) / "SLSTRING.INI");
    EXPECT_EQ(operatorName(programLog, dataLog), "사용자");
    EXPECT_EQ(operatorId(programLog, dataLog), "NORVEX");
}

TEST_F(Rights, SignInWithGoodAndWrongPasswords) {
    addOperator("kim", "김철수", /*sup=*/true, /*del=*/false, "비밀123");
    addOperator("LEE", "이영희", false, true, "pw-lee");
    passwordsOn();
    EXPECT_FALSE(passwordsOff(dataLog));
    EXPECT_FALSE(any()) << "nobody signed in";
    EXPECT_EQ(operatorId(programLog, dataLog), "");

    struct Case {
        const char* id;
        const char* password;
        SignIn expect;
    } cases[] = {
        {"kim", "비밀124", SignIn::WrongPassword},
        {"kim", "", SignIn::WrongPassword},
        {"park", "비밀123", SignIn::Unknown},
        {"LEE", "PW-LEE", SignIn::WrongPassword},  // passwords are exact
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signIn(programLog, dataLog, c.id, c.password), c.expect) << c.id;
        EXPECT_FALSE(any()) << c.id;
    }

    ASSERT_EQ(signIn(programLog, dataLog, "KIM", "비밀123"), SignIn::Ok);  // ID in any case
    EXPECT_TRUE(hasRight(Right::Sup, programLog, dataLog));
    EXPECT_TRUE(hasRight(Right::Add, programLog, dataLog));
    EXPECT_FALSE(hasRight(Right::Del, programLog, dataLog));
    EXPECT_EQ(operatorName(programLog, dataLog), "김철수");
    EXPECT_EQ(operatorId(programLog, dataLog), "kim");
    // Readers of the option strings see the operator too.
    EXPECT_EQ(ini::readValue((fs::path(programLog) / "SLSTRING.INI").string(), "PASS", "NAME"),
              "김철수");

    ASSERT_EQ(signIn(programLog, dataLog, "lee", "pw-lee"), SignIn::Ok);
    EXPECT_FALSE(hasRight(Right::Sup, programLog, dataLog));
    EXPECT_TRUE(hasRight(Right::Del, programLog, dataLog));
}

TEST_F(Rights, PasswordsOnWithoutOperatorsFollowThisPcsRights) {
    // An office that keeps its rights per PC: PassNoUse "N" and no operator file.
    passwordsOn();
    write(programLog, "SLSTRING.INI",
          "[PASS]\r\nREP=n\r\nDEL=N\r\nPRT=\r\nNAME=김기사\r\nID=kim\r\n");
    const auto rights = [&] {
        std::string granted;
        for (Right r : kAll)
            if (hasRight(r, programLog, dataLog)) granted += std::string(rightKey(r)) + " ";
        return granted;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        RightsFrom from;
        const char* granted;
        const char* name;
    } steps[] = {
        {"no operator file", [] {}, RightsFrom::ThisPc, "ADD PRT SUP ", "김기사"},
        {"an operator without a password",
         [&] {
             Operator op;
             op.id = "boss";
             op.name = "사장";
             ASSERT_EQ(saveOperator(dataLog, op), OperatorChange::Ok);
         },
         RightsFrom::ThisPc, "ADD PRT SUP ", "김기사"},
        // A program started now asks for a sign-in; this one, running since
        // before, keeps this PC's rights until it starts again.
        {"the operator's password",
         [&] { ASSERT_EQ(setPassword(dataLog, "boss", "pw"), OperatorChange::Ok); },
         RightsFrom::Operators, "ADD PRT SUP ", "김기사"},
        {"signed in", [&] { ASSERT_EQ(signIn(programLog, dataLog, "boss", "pw"), SignIn::Ok); },
         RightsFrom::Operators, "ADD REP DEL PRT SUP ", "사장"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(rightsFrom(dataLog), s.from) << s.what;
        EXPECT_EQ(signInRequired(dataLog), s.from == RightsFrom::Operators) << s.what;
        EXPECT_EQ(rights(), s.granted) << s.what;
        EXPECT_EQ(operatorName(programLog, dataLog), s.name) << s.what;
    }
    EXPECT_TRUE(findOperator(dataLog, "boss")->sup) << "the first operator is a supervisor";
}

TEST_F(Rights, UnreadableStoreGrantsNothing) {
    addOperator("kim", "김철수", true, true, "secret");
    passwordsOn();
    ASSERT_EQ(signIn(programLog, dataLog, "kim", "secret"), SignIn::Ok);
    EXPECT_TRUE(any());

    breakStore();
    EXPECT_FALSE(any()) << "signed in, but the store went away";
    signOut();
    EXPECT_EQ(signIn(programLog, dataLog, "kim", "secret"), SignIn::StoreUnreadable);
    EXPECT_FALSE(any());
    EXPECT_THROW(listOperators(dataLog), OperatorStoreError);

    // A program starting now is not locked out: it runs on this PC's rights
    // (and says so at start), while the unreadable store lets nobody sign in.
    write(programLog, "SLSTRING.INI", "[PASS]\r\nDEL=N\r\nSUP=N\r\n");
    EXPECT_EQ(rightsFrom(dataLog), RightsFrom::ThisPcStoreUnreadable);
    EXPECT_FALSE(signInRequired(dataLog));
    RightsSession next;
    EXPECT_TRUE(next.has(Right::Add, programLog, dataLog));
    EXPECT_FALSE(next.has(Right::Del, programLog, dataLog));
    EXPECT_FALSE(next.has(Right::Sup, programLog, dataLog));
    EXPECT_EQ(next.signIn(programLog, dataLog, "kim", "secret"), SignIn::StoreUnreadable);
    EXPECT_FALSE(next.has(Right::Sup, programLog, dataLog)) << "the store granted nothing";

    // An unreadable SLUSER.INI cannot switch passwords off either.
    fs::remove(fs::path(dataLog) / "SLUSER.INI");
    fs::create_directories(fs::path(dataLog) / "SLUSER.INI");
    EXPECT_FALSE(passwordsOff(dataLog));
    EXPECT_FALSE(any());
}

TEST_F(Rights, RemovedOperatorLosesRightsAtOnce) {
    addOperator("boss", "사장", true, true, "boss-pw");
    addOperator("kim", "김철수", false, true, "secret");
    passwordsOn();
    ASSERT_EQ(signIn(programLog, dataLog, "kim", "secret"), SignIn::Ok);
    EXPECT_TRUE(hasRight(Right::Del, programLog, dataLog));

    Operator changed = *findOperator(dataLog, "KIM");
    changed.del = false;
    ASSERT_EQ(saveOperator(dataLog, changed), OperatorChange::Ok);
    EXPECT_FALSE(hasRight(Right::Del, programLog, dataLog));
    EXPECT_EQ(signIn(programLog, dataLog, "kim", "secret"), SignIn::Ok) << "password kept";

    ASSERT_EQ(removeOperator(dataLog, "Kim"), OperatorChange::Ok);
    EXPECT_FALSE(any());
    EXPECT_EQ(signIn(programLog, dataLog, "kim", "secret"), SignIn::Unknown);
    ASSERT_EQ(listOperators(dataLog).size(), 1u);
    EXPECT_EQ(removeOperator(dataLog, "kim"), OperatorChange::NotFound);

    // The same ID can come back, without the old password.
    Operator again;
    again.id = "KIM";
    ASSERT_EQ(saveOperator(dataLog, again), OperatorChange::Ok);
    EXPECT_FALSE(findOperator(dataLog, "kim")->hasPassword);
    EXPECT_EQ(signIn(programLog, dataLog, "kim", "secret"), SignIn::WrongPassword);
}

TEST_F(Rights, StoreKeepsASupervisorWhilePasswordsAreOn) {
    Operator clerk;
    clerk.id = "clerk";
    ASSERT_EQ(saveOperator(dataLog, clerk), OperatorChange::Ok);
    EXPECT_TRUE(findOperator(dataLog, "clerk")->sup) << "the first operator manages the others";
    ASSERT_EQ(saveOperator(dataLog, clerk), OperatorChange::Ok);  // the right taken back
    ASSERT_FALSE(findOperator(dataLog, "clerk")->sup);
    ASSERT_EQ(setPassword(dataLog, "clerk", "x"), OperatorChange::Ok);
    EXPECT_EQ(usePasswords(dataLog, true), OperatorChange::LastSupervisor);
    EXPECT_TRUE(passwordsOff(dataLog));

    Operator boss;
    boss.id = "boss";
    boss.sup = true;
    ASSERT_EQ(saveOperator(dataLog, boss), OperatorChange::Ok);
    EXPECT_EQ(usePasswords(dataLog, true), OperatorChange::LastSupervisor) << "no password yet";
    ASSERT_EQ(setPassword(dataLog, "boss", "b"), OperatorChange::Ok);
    ASSERT_EQ(usePasswords(dataLog, true), OperatorChange::Ok);
    EXPECT_FALSE(passwordsOff(dataLog));

    boss.sup = false;
    EXPECT_EQ(saveOperator(dataLog, boss), OperatorChange::LastSupervisor);
    EXPECT_EQ(removeOperator(dataLog, "boss"), OperatorChange::LastSupervisor);
    EXPECT_TRUE(findOperator(dataLog, "boss")->sup);

    ASSERT_EQ(usePasswords(dataLog, false), OperatorChange::Ok);
    EXPECT_EQ(removeOperator(dataLog, "boss"), OperatorChange::Ok);
}

TEST_F(Rights, FirstPasswordGoesToASupervisor) {
    // Passwords on, nobody has one: the first operator ("boss") is a
    // supervisor without a password. A first password for a clerk would make
    // sign-in count with nobody able to sign in as a supervisor.
    passwordsOn();
    Operator boss, clerk;
    boss.id = "boss";
    clerk.id = "clerk";
    ASSERT_EQ(saveOperator(dataLog, boss), OperatorChange::Ok);
    ASSERT_EQ(saveOperator(dataLog, clerk), OperatorChange::Ok);
    ASSERT_TRUE(findOperator(dataLog, "boss")->sup);
    ASSERT_FALSE(findOperator(dataLog, "clerk")->sup);

    EXPECT_EQ(setPassword(dataLog, "clerk", "c"), OperatorChange::LastSupervisor);
    EXPECT_FALSE(findOperator(dataLog, "clerk")->hasPassword);
    EXPECT_FALSE(signInRequired(dataLog)) << "sign-in does not count yet";

    ASSERT_EQ(setPassword(dataLog, "boss", "b"), OperatorChange::Ok);
    EXPECT_EQ(setPassword(dataLog, "clerk", "c"), OperatorChange::Ok) << "no longer the first";
    EXPECT_TRUE(signInRequired(dataLog));
}

TEST_F(Rights, OtherRunningPcsKeepTheirRightsWhenTheFirstPasswordIsSet) {
    // Two PCs on one data folder, passwords on, rights per PC; each program
    // has started (asked its first question).
    passwordsOn();
    const std::string programLog2 = (root / "prog2" / "LOG").string();
    write(programLog2, "SLSTRING.INI", "[PASS]\r\nDEL=N\r\nNAME=이기사\r\n");
    RightsSession pc1, pc2;
    ASSERT_TRUE(pc1.has(Right::Sup, programLog, dataLog));
    ASSERT_TRUE(pc2.has(Right::Add, programLog2, dataLog));

    // PC 1 sets up the first supervisor with a password and signs in.
    Operator boss;
    boss.id = "boss";
    boss.name = "사장";
    ASSERT_EQ(saveOperator(dataLog, boss), OperatorChange::Ok);
    ASSERT_EQ(setPassword(dataLog, "boss", "pw"), OperatorChange::Ok);
    ASSERT_EQ(pc1.signIn(programLog, dataLog, "boss", "pw"), SignIn::Ok);
    EXPECT_EQ(pc1.from(dataLog), RightsFrom::Operators);
    EXPECT_EQ(pc1.operatorName(programLog, dataLog), "사장");

    // PC 2 goes on with its own rights until it starts again.
    EXPECT_EQ(pc2.from(dataLog), RightsFrom::ThisPc);
    for (Right r : kAll)
        EXPECT_EQ(pc2.has(r, programLog2, dataLog), r != Right::Del) << rightKey(r);
    EXPECT_EQ(pc2.operatorName(programLog2, dataLog), "이기사");

    RightsSession pc2Again;  // its next start
    EXPECT_EQ(pc2Again.from(dataLog), RightsFrom::Operators);
    EXPECT_FALSE(pc2Again.has(Right::Add, programLog2, dataLog)) << "nobody signed in";
    EXPECT_EQ(pc2Again.signIn(programLog2, dataLog, "boss", "pw"), SignIn::Ok);
    EXPECT_TRUE(pc2Again.has(Right::Del, programLog2, dataLog));
}

TEST_F(Rights, RefusesBadIdsNamesAndPasswords) {
    struct Case {
        const char* id;
        OperatorChange expect;
    } cases[] = {
        {"", OperatorChange::BadId},
        {" kim", OperatorChange::BadId},
        {"a]b", OperatorChange::BadId},
        {"a=b", OperatorChange::BadId},
        {"ABCDEFGHIJKLMNO", OperatorChange::BadId},   // 15 columns
        {"가나다라마바사아", OperatorChange::BadId},  // 16 columns
        {"가나다라마바사", OperatorChange::Ok},       // 14 columns
        {"NORVEX", OperatorChange::Ok},
    };
    for (const Case& c : cases) {
        Operator op;
        op.id = c.id;
        EXPECT_EQ(saveOperator(dataLog, op), c.expect) << c.id;
    }
    Operator op;
    op.id = "x";
    op.name = "line\nbreak";
    EXPECT_EQ(saveOperator(dataLog, op), OperatorChange::BadName);
    op.name = "emoji 😀";
    EXPECT_EQ(saveOperator(dataLog, op), OperatorChange::BadName);
    EXPECT_EQ(setPassword(dataLog, "NORVEX", ""), OperatorChange::BadPassword);
    EXPECT_EQ(setPassword(dataLog, "NORVEX", std::string("a\0b", 3)),
              OperatorChange::BadPassword);
    EXPECT_EQ(setPassword(dataLog, "nobody", "pw"), OperatorChange::NotFound);
}

TEST(PasswordHash, SaltedHashesAndOnlyStrongSchemes) {
    const std::string h1 = hashPassword("비밀123");
    const std::string h2 = hashPassword("비밀123");
    EXPECT_TRUE(h1.starts_with("$y$")) << h1;
    EXPECT_NE(h1, h2) << "salted";
    EXPECT_TRUE(checkPassword("비밀123", h1));
    EXPECT_TRUE(checkPassword("비밀123", h2));
    EXPECT_FALSE(checkPassword("비밀124", h1));

    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_TRUE(crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting));
    crypt_data data{};
    const std::string sha = crypt_r("pw", setting, &data);
    EXPECT_TRUE(checkPassword("pw", sha));

    // Stored texts that are not such a hash never match.
    ASSERT_TRUE(crypt_gensalt_rn("$1$", 0, nullptr, 0, setting, sizeof setting));
    const std::string md5 = crypt_r("pw", setting, &data);
    for (const std::string& stored : {std::string(), std::string("pw"), md5, std::string("$y$")})
        EXPECT_FALSE(checkPassword("pw", stored)) << stored;
}

TEST_F(Rights, StoreHoldsNoPasswordInTheClear) {
    addOperator("kim", "김철수", true, true, "TopSecret77");
    std::ifstream in(fs::path(dataLog) / kOperatorStoreFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("TopSecret77"), std::string::npos);
    EXPECT_NE(bytes.find("HASH=$y$"), std::string::npos);
}
