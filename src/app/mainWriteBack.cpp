/*
 * Routes the inspector's write hooks to the write-back functions. Each hook is a captureless
 * lambda that narrows the 32-bit arguments through flag and rating, forwards the call and returns
 * its result; the table is handed over once, after it is filled.
 */
#include "app/mainWriteBack.h"

#include "generatorlink/writeback/writeBack.h"
#include "inspector/ispHooks.h"

namespace {

// Keeps wbByOption as a third state beside 0 and 1. Other values are reduced before narrowing, so
// 256 gives 1, where a bare cast would give 0.
uint8_t flag(int32_t v) { return static_cast<uint8_t>(v == wbByOption ? wbByOption : v != 0); }
// Keeps the sign but does not clamp: the rating must already fit 16 bits.
int16_t rating(int32_t r) { return static_cast<int16_t>(r); }

}  // namespace

void mainRegisterWriteBack() {
  ispWriteHooks w{};
  w.setXmpItem = [](const Token& t, uint32_t field, const strBlock& text, int32_t write, int32_t keepDates,
                    bool announce) {
    return amSetXMPitem(t, field, text, flag(write), flag(keepDates), announce);
  };
  w.setXmp = [](const DA* tokens, uint32_t field, const strBlock& text, int32_t write, int32_t keepDates,
                bool announce) { return amSetXMP(tokens, field, text, flag(write), flag(keepDates), announce); };
  w.setRatingItem = [](const Token& t, int32_t r, int32_t write, int32_t keepDates, bool announce) {
    return amSetRatingXMP(t, rating(r), flag(write), flag(keepDates), announce);
  };
  w.setRatingTokens = [](const DA* tokens, int32_t r, int32_t write, int32_t keepDates, bool announce) {
    return amSetRatingXMPtokens(tokens, rating(r), flag(write), flag(keepDates), announce);
  };
  w.setDateItem = [](const Token& t, rwTime date, int32_t write, int32_t keepDates, bool announce) {
    return amSetDateXMPitem(t, date, flag(write), flag(keepDates), announce);
  };
  // The announce argument stays unnamed here, since amSetDateXMP is called without one.
  w.setDate = [](const DA* tokens, rwTime date, int32_t write, int32_t keepDates, bool) {
    return amSetDateXMP(tokens, date, flag(write), flag(keepDates));
  };
  // Field and announce are both dropped: the field passed in has no effect on the call.
  w.editAnnotationsItem = [](const Token& t, uint32_t, const strBlock& text, int32_t write, int32_t keepDates, bool) {
    return amEditXMPannotationsItem(t, text, flag(write), flag(keepDates));
  };
  w.editAnnotations = [](const DA* tokens, uint32_t, const strBlock& text, int32_t write, int32_t keepDates, bool) {
    return amEditXMPannotations(tokens, text, flag(write), flag(keepDates));
  };
  ispSetWriteHooks(&w);
}
