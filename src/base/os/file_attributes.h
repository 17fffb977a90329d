#pragma once

namespace vorkel {

// Gives the file open as `to` the extended attributes of the file open as `from`: user
// attributes, the POSIX access ACL, security labels, all that the caller may see; those
// that `from` lacks (an ACL inherited from the directory's default ACL) are removed. An
// attribute `to` already holds with the same value is left alone, so a label that the
// caller may not set but that is already right does not fail. Returns 0 or the error number
// of the first attribute that cannot be read, set or removed; `to` may then hold some of them.
// A file system without extended attributes has none to copy.
//
// Setting the access ACL sets the group permission bits from its mask, and a later fchmod
// sets the mask from the group bits: the mode is to be set after this.
int copy_extended_attributes(int from, int to);

}  // namespace vorkel
