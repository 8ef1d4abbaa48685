import { boot } from "./foundation/boot";

// The encrypted store's entry points are handed to the boot here once the store is built in.
void boot(null);
