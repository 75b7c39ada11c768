#pragma once
// Test fixture: a Converter_Session with converter-sim's converter behind
// one kind of interface, in a fresh folder per test.
#include <gtest/gtest.h>

#include <memory>

#include "busflash/auto/converter_session.h"
#include "busflash/testing/simulated_interface.h"
#include "common/testing/temp_folder.h"

namespace busflash::testing {

class Session_Fixture : public common::testing_support::Temp_Folder_Test {
 protected:
  void TearDown() override {
    session_.reset();
    Temp_Folder_Test::TearDown();
  }

  // A converter as settings_ describe it, behind `kind`; connects and finds
  // it at 250000 bit/s.
  void Connect_Over(Interface_Kind kind, int max_tries = 0) {
    session_.reset();
    converter_ = std::make_unique<Simulated_Interface>(kind, settings_);
    session_ = std::make_unique<Converter_Session>(converter_->Session(max_tries));
    ASSERT_TRUE(session_->Connect(converter_->Port_Argument()).ok());
    ASSERT_TRUE(session_->Find(8).ok());
  }

  sim::Sim_Settings settings_;
  std::unique_ptr<Simulated_Interface> converter_;
  std::unique_ptr<Converter_Session> session_;
};

}  // namespace busflash::testing
