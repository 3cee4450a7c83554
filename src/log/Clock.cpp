// Real-time-clock captures and their conversion to seconds.
//
// ClockToSeconds counts calendar seconds without a time zone: callers only subtract two values,
// and a fixed offset both cancels a time zone and keeps a daylight-saving change in the host's
// rules from putting an hour into a test's duration.
#include "app/Zelk.h"
#include "platform/Pc.h"

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

void CZelk::CaptureClock(int which) {
    uint8_t* dates[3] = {ClockDate0, ClockDate1, ClockDate2};
    uint8_t* times[3] = {ClockTime0, ClockTime1, ClockTime2};
    if (which < 0 || which > 2) return;
    const platform::RtcDate date = platform::Pc().Clock->ReadDate();
    uint8_t* d = dates[which];
    d[0] = date.Day;
    d[1] = date.Month;
    d[2] = date.Year;
    d[3] = date.Century;
    const platform::RtcTime time = platform::Pc().Clock->ReadTime();
    uint8_t* t = times[which];
    t[0] = time.Hours;
    t[1] = time.Minutes;
    t[2] = time.Seconds;
}

uint8_t CZelk::DecodeBcd(uint8_t bcd) { return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F)); }

int32_t CZelk::ClockToSeconds(uint8_t day, uint8_t month, uint16_t yearWord, uint8_t hours, uint8_t minutes,
                              uint8_t seconds) {
    const int64_t year =
        100 * DecodeBcd(static_cast<uint8_t>(yearWord >> 8)) + DecodeBcd(static_cast<uint8_t>(yearWord));
    const int64_t days = DaysFromCivil(year, DecodeBcd(month), DecodeBcd(day));
    const int64_t total = days * 86400 + DecodeBcd(hours) * 3600 + DecodeBcd(minutes) * 60 +
                          static_cast<int64_t>(DecodeBcd(seconds));
    return static_cast<int32_t>(total);
}
