#include "customers/customer.h"

#include "store/codec.h"
#include "store/record_writes.h"
#include "store/text.h"

namespace qd {
namespace {

// Every occurrence of the characters in drop removed.
std::string without(std::string_view text, std::string_view drop) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (drop.find(ch) == std::string_view::npos) out.push_back(ch);
    return out;
}

}  // namespace

std::string customerKey(std::string_view number) {
    return codec::padLeft(trim(number), kCustomerNumberWidth);
}

Customer loadCustomer(const store::Table& t) {
    Customer c;
    auto s = [&](std::string_view f) { return t.getTrimmed(f); };
    c.SLM01 = s("SLM01");
    c.SLM02 = s("SLM02");
    c.SLM04 = s("SLM04");
    c.SLM05 = s("SLM05");
    c.SLM07 = s("SLM07");
    c.SLM12 = s("SLM12");
    c.SLM24 = s("SLM24");
    c.SLM27 = s("SLM27");
    c.SLM28 = s("SLM28");
    c.SLM31 = s("SLM31");
    c.SLM32 = s("SLM32");
    c.SLM33 = s("SLM33");
    c.SLM34 = s("SLM34");
    c.SLM35 = s("SLM35");
    c.SLM36 = s("SLM36");
    c.SLM37 = s("SLM37");
    c.SLM39 = s("SLM39");
    c.SLM49 = s("SLM49");
    c.SLM65 = s("SLM65");
    c.SLM66 = s("SLM66");
    c.SLM67 = s("SLM67");
    c.SLM99 = s("SLM99");
    c.TBM03 = s("TBM03");
    c.TBM04 = t.getInteger("TBM04");
    c.TBM05 = t.getInteger("TBM05");
    c.TBM06 = t.getInteger("TBM06");
    c.TBM07 = t.getInteger("TBM07");
    c.TBM10 = t.getInteger("TBM10");
    c.TBM11 = t.getInteger("TBM11");
    c.TBM12 = s("TBM12");
    c.TBM13 = s("TBM13");
    c.TBM14 = s("TBM14");
    c.TBM15 = s("TBM15");
    c.TBM21 = s("TBM21");
    c.TBM22 = s("TBM22");
    c.TBM23 = s("TBM23");
    c.SLM80 = s("SLM80");
    c.SLM81 = s("SLM81");
    c.SLM82 = s("SLM82");
    c.SLM83 = s("SLM83");
    return c;
}

void storeCustomer(store::Table& t, const Customer& c, bool orderWindowSearchText) {
    // Road-name switch: keep the address written before the switch.
    const bool wasRoad = trim(t.getString("SLM80")) == "Y";
    const bool isRoad = trim(c.SLM80) == "Y";
    if (wasRoad != isRoad) {
        replaceCut(t, "SLM81", t.getTrimmed("SLM31"));
        replaceCut(t, "SLM82", t.getTrimmed("SLM32"));
        replaceCut(t, "SLM83", t.getTrimmed("SLM33"));
    }
    replaceCut(t, "SLM80", isRoad ? "Y" : "N");

    replaceCut(t, "SLM01", trim(c.SLM01));
    replaceCut(t, "SLM02", c.SLM02);
    replaceCut(t, "SLM04", c.SLM04);
    replaceCut(t, "SLM05", customerKey(c.SLM05));
    replaceCut(t, "SLM07", c.SLM07);
    replaceCut(t, "SLM12", c.SLM12);
    replaceCut(t, "SLM24", c.SLM24);
    replaceCut(t, "SLM27", c.SLM27);
    replaceCut(t, "SLM28", c.SLM28);
    replaceCut(t, "SLM31", c.SLM31);
    replaceCut(t, "SLM32", c.SLM32);
    replaceCut(t, "SLM33", c.SLM33);
    replaceCut(t, "SLM34", c.SLM34);
    replaceCut(t, "SLM35", c.SLM35);
    replaceCut(t, "SLM36", c.SLM36);
    replaceCut(t, "SLM37", c.SLM37);
    replaceCut(t, "SLM39", c.SLM39);
    replaceCut(t, "SLM49", c.SLM49);
    replaceCut(t, "SLM99", c.SLM99);
    replaceCut(t, "TBM12", c.TBM12);
    replaceCut(t, "TBM13", c.TBM13);
    replaceCut(t, "TBM14", c.TBM14);
    replaceCut(t, "TBM15", c.TBM15);
    replaceCut(t, "TBM21", c.TBM21);
    replaceCut(t, "TBM22", c.TBM22);
    replaceCut(t, "TBM23", c.TBM23);
    const SearchTexts s = buildSearchTexts(c, orderWindowSearchText);
    replaceCut(t, "SLM65", s.SLM65);
    replaceCut(t, "SLM66", s.SLM66);
    replaceCut(t, "SLM67", s.SLM67);
}

std::string phoneSearchText(std::string_view text) {
    return codec::upperAscii(without(text, " -"));
}

std::string addressSearchText(std::string_view text) {
    return codec::upperAscii(without(text, " "));
}

std::string locationSearchText(std::string_view text) { return without(text, " "); }

SearchTexts buildSearchTexts(const Customer& c, bool orderWindow) {
    std::string phones = c.SLM07 + c.SLM01 + c.SLM02 + c.SLM24 + c.SLM04;
    if (!orderWindow) phones += ",";
    phones += c.SLM34 + "," + c.SLM35 + "," + c.SLM36 + "," + c.SLM12 + "," + c.SLM27 + "," +
              c.SLM28 + "," + c.SLM37;
    SearchTexts s;
    s.SLM65 = codec::cutColumns(phoneSearchText(phones), 150);
    s.SLM66 = codec::cutColumns(addressSearchText(c.SLM32 + c.SLM33), 76);
    s.SLM67 = codec::cutColumns(locationSearchText(c.TBM21 + c.TBM22 + c.TBM23), 120);
    return s;
}

}  // namespace qd
