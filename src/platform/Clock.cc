#include "platform/Clock.h"

namespace corvanto {

CalendarDate SystemLocalDate();  // one definition per OS

namespace {
const CalendarDate* fixedDate = nullptr;
}  // namespace

CalendarDate LocalDate() { return fixedDate ? *fixedDate : SystemLocalDate(); }

void UseFixedDate(const CalendarDate* date) { fixedDate = date; }

}  // namespace corvanto
