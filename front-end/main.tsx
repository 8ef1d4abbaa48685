import { boot } from "./foundation/boot";

void boot();
