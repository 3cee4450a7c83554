// This computer as a PC: terminal screen and keyboard, clocks. Filled in by the host front end.
