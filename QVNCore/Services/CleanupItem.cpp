/*
 * Turns a row's KiB count into display text through DiskCleanup's formatter.
 */
#include "QVNCore/Services/CleanupItem.hpp"

#include "QVNCore/Services/DiskCleanup.hpp"

namespace qvn {

std::string CleanupItem::size() const { return DiskCleanup::format(kb); }

} // namespace qvn
