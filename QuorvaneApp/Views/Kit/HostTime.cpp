/*
 * Reads the system's locale name and time zone id on each call and leaves the formatting to
 * timeOfDayText.
 */
#include "QuorvaneApp/Views/Kit/HostTime.hpp"

#include "QuorvaneApp/State/TimeOfDay.hpp"

#include <QLocale>
#include <QTimeZone>

namespace qvn {

std::string hostTimeOfDay(std::int64_t secondsSince1970) {
    return timeOfDayText(secondsSince1970, QLocale::system().name().toStdString(),
                         QTimeZone::systemTimeZoneId().toStdString());
}

} // namespace qvn
