// The serial caller-ID units the program understands: which unit a CIDIS
// value names, the port parameters it needs, the bytes of its unit check and
// the texts that name it in the caller-ID window's messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/dates.h"

namespace qd {

enum class UnitType {
    None,            // no unit protocol: the ports open, nothing received is read
    Zev,             // "4": 2- and 4-line unit, each byte carries its line
    CallKeeper,      // "5": Call Keeper, 1 line, scrambled binary frames
    CallStarBuffer,  // "7": USB unit with call memory, frames "S" ... "E"
    CallStarUsb,     // "8": USB unit without memory, frames STX ... ETX
    KeyPhone,        // "9": digital key telephone system LDK-50/100, lines BEL ... LF
};

// The unit of a CIDIS value ("4", "5", "7", "8", "9"); anything else is None.
UnitType unitTypeOf(std::string_view cidis);

// Serial line settings of a unit. All units use 8 data bits, no parity,
// 1 stop bit and no handshake.
struct PortParameters {
    int baudRate = 19200;
    bool discardNulls = true;  // 0x00 bytes are dropped before the parser sees them
    bool dtr = true;
    bool rts = false;
    int dataBits = 8;
    int stopBits = 1;
};

// None gets the parameters of the call-memory unit.
PortParameters portParametersOf(UnitType type);

// The ports caller-ID units may use: COM1 ... COM5.
inline constexpr int kFirstUnitPort = 1;
inline constexpr int kLastUnitPort = 5;

// The unit's name in the start messages (" zev 고객관리 CID 단말기가"); empty for None.
std::string unitMessageName(UnitType type);
// The unit's name when it answered the check, with the port number
// (" zev 단말기가 시리얼포트 COM1"); empty for a unit that is never checked.
std::string unitWorkingName(UnitType type, int port);

// The bytes the unit check sends to every port in use and open; empty when
// nothing is sent (Call Keeper and key telephone).
std::string unitCheckBytes(UnitType type);
// What the call-memory unit is sent after each "E" it sends.
inline constexpr std::string_view kCallStarAck = "SIE";

// Lines for the window's left pane. A port opened at start:
//   "", " 통신포트 COM1", <unit name> + " 정상적으로 준비되었습니다."
// or, when it could not be opened, the same with " 초기화에 문제가 발생하였습니다.".
std::vector<std::string> portStartLines(UnitType type, int port, bool opened);
// A port whose unit went away while open (a USB unit pulled out): "",
// " 통신포트 COM1", <unit name> + " 분리되었습니다. 다시 연결하면 자동으로
// 준비됩니다.", and the reason in brackets when there is one.
std::vector<std::string> portLostLines(UnitType type, int port, const std::string& reason);
// A port whose unit sent something that is no call (line noise, a wrong
// speed, another device): "", " 통신포트 COM1", <unit name> + " 전화번호가
// 아닌 신호를 보냈습니다. 이런 신호는 저장하지 않습니다. 연결선과 단말기
// 종류를 확인하십시오." Told once per port; the count goes on in the
// sources' line.
std::vector<std::string> lineNoiseLines(UnitType type, int port);
// A unit answered the check: "", " 현재시간: HH:MM:SS", the working name,
// " 에서 정상적으로 동작하고 있습니다.".
std::vector<std::string> unitWorkingLines(const std::string& workingName, const DateTime& at);

}  // namespace qd
