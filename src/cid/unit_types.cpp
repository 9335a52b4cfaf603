#include "cid/unit_types.h"

#include "store/text.h"

namespace qd {

UnitType unitTypeOf(std::string_view cidis) {
    if (cidis == "4") return UnitType::Zev;
    if (cidis == "5") return UnitType::CallKeeper;
    if (cidis == "7") return UnitType::CallStarBuffer;
    if (cidis == "8") return UnitType::CallStarUsb;
    if (cidis == "9") return UnitType::KeyPhone;
    return UnitType::None;
}

PortParameters portParametersOf(UnitType type) {
    PortParameters p;
    if (type == UnitType::CallKeeper) {
        p.baudRate = 1200;
        p.discardNulls = false;
        p.dtr = false;
        p.rts = true;
    }
    return p;
}

std::string unitMessageName(UnitType type) {
    switch (type) {
        case UnitType::Zev: return " zev 고객관리 CID 단말기가";
        case UnitType::CallKeeper: return " 콜키퍼 CID 단말기가";
        case UnitType::CallStarBuffer: return " 콜스타 버퍼기능 단말기가";
        case UnitType::CallStarUsb: return " 콜스타 USB전용 단말기가";
        case UnitType::KeyPhone: return " 디지탈키폰 LDK50/100 시스템이";
        case UnitType::None: break;
    }
    return {};
}

std::string unitWorkingName(UnitType type, int port) {
    const std::string com = "시리얼포트 COM" + std::to_string(port);
    switch (type) {
        case UnitType::Zev: return " zev 단말기가 " + com;
        case UnitType::CallKeeper: return " 콜키퍼(Call Keeper) 단말기가 " + com;
        case UnitType::CallStarBuffer: return " 콜스타 CID 단말기가 " + com;
        case UnitType::CallStarUsb: return " USB 전용 콜스타 CID 단말기가 " + com;
        case UnitType::KeyPhone:
        case UnitType::None: break;
    }
    return {};
}

std::string unitCheckBytes(UnitType type) {
    switch (type) {
        case UnitType::Zev: return "?";
        case UnitType::CallStarBuffer: return "SME";
        case UnitType::CallStarUsb: return "\x02 P" + std::string(18, ' ') + "\x03";
        case UnitType::CallKeeper:
        case UnitType::KeyPhone:
        case UnitType::None: break;
    }
    return {};
}

std::vector<std::string> portStartLines(UnitType type, int port, bool opened) {
    return {"", " 통신포트 COM" + std::to_string(port),
            unitMessageName(type) +
                (opened ? " 정상적으로 준비되었습니다." : " 초기화에 문제가 발생하였습니다.")};
}

std::vector<std::string> portLostLines(UnitType type, int port, const std::string& reason) {
    std::vector<std::string> lines{"", " 통신포트 COM" + std::to_string(port),
                                   unitMessageName(type) +
                                       " 분리되었습니다. 다시 연결하면 자동으로 준비됩니다."};
    if (!reason.empty()) lines.push_back(" (" + reason + ")");
    return lines;
}

std::vector<std::string> lineNoiseLines(UnitType type, int port) {
    return {"", " 통신포트 COM" + std::to_string(port),
            unitMessageName(type) +
                " 전화번호가 아닌 신호를 보냈습니다. 이런 신호는 저장하지 않습니다. "
                "연결선과 단말기 종류를 확인하십시오."};
}

std::vector<std::string> unitWorkingLines(const std::string& workingName, const DateTime& at) {
    return {"",
            " 현재시간: " + numberText(at.hour, 2, '0') + ":" + numberText(at.minute, 2, '0') +
                ":" + numberText(at.second, 2, '0'),
            workingName, " 에서 정상적으로 동작하고 있습니다."};
}

}  // namespace qd
