/*
 * Adapts the program's CSerialPort to the ILevelPort interface that the level conversations use,
 * forwarding each call to the one port it owns and exposing that port through port().
 */
#pragma once
// The program's serial port as the level conversations use it.
#include "comm/SerialPort.h"
#include "level/LevelPort.h"

namespace kestrel {

class SerialLevelPort : public ILevelPort {
public:
    bool Open(int port, unsigned baud, int byteSize, int parity, int stopBits) override
    {
        // Success only when the port's Open returns 1; the sizes and codes are narrowed to
        // unsigned char, the type CSerialPort takes them in.
        return m_port.Open(port, baud, static_cast<unsigned char>(byteSize), static_cast<unsigned char>(parity),
                           static_cast<unsigned char>(stopBits)) == 1;
    }
    bool IsOpen() const override { return m_port.IsOpen(); }
    bool IsLost() const override { return m_port.IsLost(); }
    void Close() override { m_port.Close(); }
    int SendData(const char* data, int count) override { return m_port.SendData(data, count); }
    int ReadData(char* buffer, int limit) override { return m_port.ReadData(buffer, limit); }
    void Purge() override { m_port.Purge(); }
    void DrainAndPurgeInput() override { m_port.FinishSend(); }
    CSerialPort& port() { return m_port; }

private:
    CSerialPort m_port;
};

} // namespace kestrel
