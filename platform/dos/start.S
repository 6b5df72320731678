// Start-up, the interrupt primitive and the break and critical-error handlers of the DOS
// program. The compiler's 16-bit code calls with 32-bit return addresses (calll/retl) and
// passes every argument in a 32-bit stack slot.
        .code16
        .section .start, "ax"
        .globl  _start
_start:
        cld
        movw    %ds, %cs:psp_segment
        movw    %ss, %ax                // the header put SS on the data segment
        movw    %ax, %ds
        movw    %ax, %es
        movl    $__stack_top, %esp      // also clears the upper half of ESP
        // Zero BSS (and the stack below the top, which BSS takes in).
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        fninit
        // Static constructors, if any remain.
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        pushw   %si
        movl    (%si), %eax
        calll   *%eax
        popw    %si
        addw    $4, %si
        jmp     1b
2:      calll   korvo_dos_main
        movb    $0x4c, %ah              // AL holds the exit code
        int     $0x21

        .text
// uint16_t korvo_psp_segment(void)
        .globl  korvo_psp_segment
korvo_psp_segment:
        movzwl  %cs:psp_segment, %eax
        retl

// void korvo_raise(uint8_t number, korvo::Regs* regs)
// Loads AX..DI, DS and ES from the record, raises the interrupt and stores all ten back.
        .globl  korvo_raise
korvo_raise:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        // 16 bytes of registers, 4 of segments, 4 of return address.
        movb    24(%esp), %al
        movb    %al, %cs:3f+1
        jmp     0f                      // the processor must not run a prefetched "int"
0:      movl    28(%esp), %ebx
        pushw   %bx
        movw    0(%bx), %ax
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %bp
        movw    10(%bx), %si
        movw    12(%bx), %di
        movw    16(%bx), %es
        pushw   14(%bx)
        movw    2(%bx), %bx
        popw    %ds
3:      int     $0
        pushw   %ds
        pushw   %bx
        pushfw
        pushw   %ss
        popw    %ds
        movw    6(%esp), %bx            // the record again
        movw    %ax, 0(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %bp, 8(%bx)
        movw    %si, 10(%bx)
        movw    %di, 12(%bx)
        movw    %es, 16(%bx)
        popw    18(%bx)                 // Flags
        popw    2(%bx)                  // BX
        popw    14(%bx)                 // DS
        popw    %ax
        cld
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// Ctrl-C (INT 23h) and Ctrl-Break (INT 1Bh): note it and carry on; the console acts on it.
        .globl  korvo_break_handler
korvo_break_handler:
        movb    $1, %cs:break_seen
        iret

// Critical errors (INT 24h): never ask the user; fail the call and keep the device error.
        .globl  korvo_critical_handler
korvo_critical_handler:
        pushw   %ax
        movw    %di, %ax
        movb    %al, %cs:device_error
        movb    $1, %cs:device_failed
        popw    %ax
        movb    $3, %al
        iret

// int korvo_take_device_error(void): the device error number of the last critical error, or -1.
        .globl  korvo_take_device_error
korvo_take_device_error:
        movl    $-1, %eax
        cmpb    $0, %cs:device_failed
        je      1f
        movzbl  %cs:device_error, %eax
        movb    $0, %cs:device_failed
1:      retl

// Code-segment variables: the handlers run with somebody else's DS.
psp_segment:    .word 0
        .globl  korvo_break_flag
korvo_break_flag:
break_seen:     .byte 0
        .globl  korvo_device_failed
korvo_device_failed:
device_failed:  .byte 0
device_error:   .byte 0

        .section .note.GNU-stack,"",@progbits
