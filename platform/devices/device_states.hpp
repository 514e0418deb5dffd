/*
 * Lays the device states end to end in one packed structure, so that they form a single block in
 * the device area and each device has its part at a fixed offset.
 */
#pragma once
// The shared states of the system-board devices, in the state file's device area.

#include "platform/devices/board_setup_state.hpp"
#include "platform/devices/diskettes.hpp"
#include "platform/devices/disks.hpp"
#include "platform/devices/dma8237_state.hpp"
#include "platform/devices/eisa_config_state.hpp"
#include "platform/devices/eisa_slots_state.hpp"
#include "platform/devices/i860_board_state.hpp"
#include "platform/devices/kbc_state.hpp"
#include "platform/devices/lpt_port_state.hpp"
#include "platform/devices/pic_state.hpp"
#include "platform/devices/pit_state.hpp"
#include "platform/devices/rtc_state.hpp"
#include "platform/devices/serial_ports_state.hpp"
#include "platform/devices/sysboard_state.hpp"
#include "platform/devices/system_control_state.hpp"
#include "platform/devices/vga_state.hpp"
#include "platform/devices/weitek_state.hpp"
#include "platform/devices/x87_state.hpp"
#include "platform/devices/xcmos_state.hpp"
#include "platform/machine/shared_state.hpp"

namespace pcsim {

// The member order is part of the layout. Inserting, removing or resizing a member moves each one
// after it, and data stored under the old layout would then be read at the wrong offsets.
struct [[gnu::packed]] DeviceStates {
    PicState pic;
    VgaState vga;
    PitState pit;
    SystemControlState system_control;
    RtcState rtc;
    BoardSetupState board_setup;
    XcmosState xcmos;
    KbcState kbc;
    LptPortState lpt;
    EisaConfigState eisa_config;
    SerialPortsState serial;
    SystemBoardState system_board;
    EisaTimer2State timer2;
    X87State x87;
    DmaState dma;
    DiskStates disks;
    DisketteStates diskettes;
    EisaSlotsState eisa_slots;
    WeitekState weitek;
    TapeFaultCounters tape_faults;
    I860BoardState i860;
};
// Stops the build when the states outgrow the area, instead of letting them overrun it at run
// time.
static_assert(sizeof(DeviceStates) <= kDeviceAreaSize);

}  // namespace pcsim
