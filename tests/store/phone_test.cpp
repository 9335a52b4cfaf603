#include "store/phone.h"

#include "store/text.h"

#include <gtest/gtest.h>

using namespace qd;

TEST(Phone, FormatPhone) {
    struct Case { const char* text; const char* expect; } cases[] = {
        {"0212345678", "02  -1234-5678"},
        {"021234567", "02  -123-4567"},
        {"02-1234-5678", "02  -1234-5678"},
        {"0311234567", "031 -123-4567"},
        {"031123456", "031 -123-456"},
        {"03112345678", "031 -1234-5678"},
        {"01012345678", "010-1234-5678"},
        {"0111234567", "011-123-4567"},
        {"011123456", "011-123-456"},
        {"12345678", "12345678"},       // eight digits or fewer: as typed
        {"1234-5678", "1234-5678"},
        {"abc", "abc"},
        // Twelve digits or more keep every digit within the 14-character fields.
        {"050712345678", "0507-1234-5678"},
        {"0505123456789", "0505-1234-56789"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPhone(c.text), c.expect) << c.text;
    EXPECT_EQ(formatPhone("050712345678").size(), 14u);
}

TEST(Phone, FindMobile) {
    struct Case { const char* text; const char* mobile; const char* rest; } cases[] = {
        {"010-1234-5678", "010-1234-5678", ""},
        {"02-555-1234 010-1234-5678", "010-1234-5678", "02-555-1234"},
        {"집 02-555-1234 / 011-222-3333", "011-222-3333", "02-555-1234 /"},
        {"홍길동010-1234-5678", "010-1234-5678", ""},
        {"010-1234-5678-9999-1111", "010-1234-5678-9", "999-1111"},  // at most 15 characters
        {"no mobile 02-555-1234", "", "no mobile 02-555-1234"},
        {"0101234", "", "0101234"},
    };
    for (const auto& c : cases) {
        MobileSplit s = findMobile(c.text);
        EXPECT_EQ(s.mobile, c.mobile) << c.text;
        EXPECT_EQ(s.rest, c.rest) << c.text;
    }
}

TEST(Phone, BusinessRegistrationNumber) {
    struct Case { const char* text; bool valid; } cases[] = {
        {"", true}, {"000-00-00000", true}, {"  -  -     ", true},
        {"123-45-67891", true}, {"1234567891", true}, {" 123-45-67891 ", true},
        {"123-45-67890", false}, {"123-45-6789", false}, {"12a-45-67891", false},
        {"000-00-00001", false},
    };
    for (const auto& c : cases) EXPECT_EQ(checkBusinessNumber(c.text), c.valid) << c.text;
}

// Every window shows a phone one way, whatever form the field holds.
TEST(Phone, DisplayPhone) {
    struct Case { const char* text; const char* shown; } cases[] = {
        {"02  -4226-5943", "02-4226-5943"},      // as a phone field stores it
        {"02  -4226-5943        ", "02-4226-5943"},  // padded to the field's width
        {"0242265943", "02-4226-5943"},          // typed or received digits
        {"02-4226-5943", "02-4226-5943"},
        {"02 4226 5943", "02-4226-5943"},
        {"02  -123-4567", "02-123-4567"},
        {"031 -123-4567", "031-123-4567"},
        {"03112345678", "031-1234-5678"},
        {"010-1234-5678", "010-1234-5678"},
        {"01012345678", "010-1234-5678"},
        {"0507-1234-5678", "0507-1234-5678"},
        {"12345678", "12345678"},                // eight digits or fewer: as typed
        {" 1234 - 5678 ", "1234 - 5678"},
        {"", ""},
        {"발신자표시제한", "발신자표시제한"},
        // Other characters stay; only the padding of the area code goes.
        {"02  -4226-5943 내선12", "02-4226-5943 내선12"},
        {"(02)4226-5943", "(02)4226-5943"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayPhone(c.text), c.shown) << '"' << c.text << '"';
        // What a window shows is stored as the trimmed text would have been.
        const std::string typed = trim(c.text);
        if (typed.find_first_not_of("0123456789 -") == std::string::npos)
            EXPECT_EQ(formatPhone(displayPhone(c.text)), formatPhone(typed)) << c.text;
    }
}

TEST(Phone, PhoneFields) {
    for (const char* f : {"SLM12", "SLM34", "SLM37", "TSD13", "TSD23", "TSD35", "TBD02", "TBD03",
                          "CIDTELE", "slm35"})
        EXPECT_TRUE(isPhoneField(f)) << f;
    for (const char* f : {"SLM01", "SLM65", "TSD11", "TBD01", "CIDDATA", "SLM3", ""})
        EXPECT_FALSE(isPhoneField(f)) << f;
}

// A phone edit shows the display form; what it stores for its text.
TEST(Phone, PhoneToStore) {
    struct Case { const char* text; const char* shown; const char* stored; } cases[] = {
        {"02-4226-5943", "02  -4226-5943", "02  -4226-5943"},    // untouched: as it was
        {"02-4226-5943  ", "02  -4226-5943      ", "02  -4226-5943"},
        {"02-777-8888", "02-777-8888", "02-777-8888"},           // an older record's own form
        {"02-4226-5944", "02  -4226-5943", "02  -4226-5944"},    // changed: grouped
        {" 0311112222", "", "031 -111-2222"},                    // typed into an empty edit
        {"010-1234-5678", "", "010-1234-5678"},
        {"", "02  -4226-5943", ""},                              // cleared
        {"1234-5678", "", "1234-5678"},                          // short: as typed
    };
    for (const auto& c : cases)
        EXPECT_EQ(phoneToStore(c.text, c.shown), c.stored) << '"' << c.text << "\" / \"" << c.shown << '"';
}
