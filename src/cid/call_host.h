// What the caller-ID window knows of the rest of the program: the record a
// customer lookup fills, and the operations the host plugs in. The window
// knows nothing of customers or orders; every slot may be empty.
#pragma once

#include <functional>
#include <string>

namespace qd::cid {

// A caller as the lookup found him. CustNo and Info are empty when the caller
// is not a registered customer.
struct TCallerData {
    std::string CustNo;    // customer number as stored (10 characters, right-aligned)
    std::string CustName;  // name + "/" + department
    std::string Addr1;     // first address line (or location line)
    std::string Addr2;     // second address line
    std::string Info;      // multi-line summary shown in the panes
    std::string Mode = "P";
};

// What a memo save did: written, or refused because the memo was changed
// elsewhere since it was loaded (present: the memo as it is now).
struct MemoSave {
    bool saved = false;
    std::string present;
};

// The host operations, one slot each.
struct CallerHost {
    // Customer lookup: the caller's number (digits only, never empty) and
    // whether location lines are wanted instead of address lines.
    std::function<TCallerData(const std::string& digits, bool locationLines)> OnCallerLookup;
    // Order window for a known customer: call date, telephone, customer
    // number, mode, line name, call serial.
    std::function<bool(const std::string& date, const std::string& phone,
                       const std::string& custNo, const std::string& mode,
                       const std::string& line, const std::string& serial)>
        OnOrderOpen;
    // Order window for a new customer: telephone, line name, call serial.
    std::function<bool(const std::string& phone, const std::string& line,
                       const std::string& serial)>
        OnOrderNew;
    std::function<bool(const std::string& phone, const std::string& line,
                       const std::string& serial)>
        OnOrderNewB;
    // The call goes to the consultation log.
    std::function<bool(const std::string& custNo, const std::string& name,
                       const std::string& phone)>
        OnConsult;
    // A label for the call.
    std::function<bool(int kind, const std::string& date, const std::string& time,
                       const std::string& phone, const std::string& custNo)>
        OnLabelPrint;
    // The customer's memo text (empty when there is none), and saving it.
    std::function<std::string(const std::string& custNo, const std::string& mode)> OnMemoLoad;
    // Saving writes over the memo only while it is still the text `loaded`
    // (what the editor was filled with); a memo another PC saved since is
    // never replaced unseen: nothing is written and the memo as it is now
    // comes back. To write over it on purpose, save again with that text as
    // `loaded`.
    std::function<MemoSave(const std::string& custNo, const std::string& mode,
                           const std::string& loaded, const std::string& text)>
        OnMemoSave;
    std::function<bool(const std::string& custNo, const std::string& mode)> OnCustomerExists;
    // The caption of the main window's button (the latest caller).
    std::function<void(const std::string& caption)> SetHostButton;
};

}  // namespace qd::cid
