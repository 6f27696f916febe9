// A gtest fixture with one broker (":memory:") and an administrator
// connection, for tests that exercise operations.
#pragma once

#include <gtest/gtest.h>

#include "Client.h"

namespace jexbroker {

constexpr const char* kAdminPassword = "Adm1n-Pa55";

class BrokerTest : public testing::Test {
 protected:
  explicit BrokerTest(std::vector<std::string> extraArgs = {})
      : broker(dir, BrokerConfig{":memory:", kAdminPassword, std::move(extraArgs)}), c(broker) {}
  void SetUp() override {
    ASSERT_TRUE(broker.started());
    admin = c.connect("admin", kAdminPassword);
  }
  // A user with a connection of its own.
  std::string userConn(const std::string& name) {
    c.addUser(admin, name, name + "-pw");
    return c.connect(name, name + "-pw");
  }
  ReplyDoc jobInfo(const std::string& conn, const std::string& id) {
    return c.call(Req("GetJobInfo").conn(conn).jobId("jobID", id));
  }
  std::string stateOf(const std::string& id) { return jobInfo(admin, id).member("jobInfo").child("iState").value(); }

  TempDir dir;
  BrokerProcess broker;
  Client c;
  std::string admin;
};

}  // namespace jexbroker
