// The faults Qt's model tester (QAbstractItemModelTester in its Warning
// mode) reports while a test watches a model: collected from the
// "qt.modeltest" category for the life of the object, each one a failure of
// the test when it ends.
#pragma once
#include <gtest/gtest.h>

#include <QtGlobal>
#include <string>
#include <vector>

class modelFaults {
 public:
  modelFaults() : old_(qInstallMessageHandler(collect)) { current() = this; }
  ~modelFaults() {
    qInstallMessageHandler(old_);
    current() = nullptr;
    for (const std::string& f : faults_) ADD_FAILURE() << f;
  }
  modelFaults(const modelFaults&) = delete;
  modelFaults& operator=(const modelFaults&) = delete;

 private:
  static modelFaults*& current() {
    static modelFaults* c = nullptr;
    return c;
  }
  static void collect(QtMsgType, const QMessageLogContext& c, const QString& msg) {
    if (current() && c.category && std::string(c.category) == "qt.modeltest")
      current()->faults_.push_back(msg.toStdString());
  }
  QtMessageHandler old_;
  std::vector<std::string> faults_;
};
