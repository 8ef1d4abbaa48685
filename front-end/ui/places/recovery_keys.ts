// The two demonstration Recovery Keys: the active one the Settings place shows (and the vault's
// Recovery Key field shows as its placeholder) and the one a regeneration shows. They open nothing.
export const ACTIVE_RECOVERY_KEY = "rk-4821-7390-1156-6047";
export const REGENERATED_RECOVERY_KEY = "rk-9034-2217-5862-0419";
