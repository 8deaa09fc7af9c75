// The programs that carry no update agent (the command-line program, the agent itself, the
// tests) see an empty image: both ends at one address. The Windows linker knows no weak
// references, so the ends are defined here, in a member of the library of their own that the
// linker takes only for a program that brings no image (fornixa.exe brings the real one).
__asm__(".section .rdata,\"dr\"\n"
        ".global fx_update_agent_begin\n"
        ".global fx_update_agent_end\n"
        "fx_update_agent_begin:\n"
        "fx_update_agent_end:\n"
        ".byte 0\n"
        ".text\n");
