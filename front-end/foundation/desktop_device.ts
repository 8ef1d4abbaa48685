// The label this desktop goes by: stamped as `updated_by_device` on the screens' writes, and the
// platform it names itself to paired phones.
export const DESKTOP_DEVICE = "windows";
