/* KORVO.EXE: a 32-byte MZ header, then the code segment, then the data segment. Both
   segments start at offset 0 of their own; the stack sits in the data segment above BSS
   (the compiler's code takes SS to be DS), and what is left of the data segment's 64 KiB
   becomes the near memory pool. No relocations: the start-up takes DS from SS. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

STACK_SIZE = 0x5000;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                                   /* "MZ" */
    SHORT(__file_size % 512)                        /* bytes in the last page */
    SHORT((__file_size + 511) / 512)                /* pages */
    SHORT(0)                                        /* relocations */
    SHORT(2)                                        /* header paragraphs */
    SHORT(__extra_paragraphs)                       /* BSS, stack and pool beyond the file */
    SHORT(__extra_paragraphs)
    SHORT(__data_paragraph)                         /* SS, relative to the load segment */
    SHORT(__stack_top)                              /* SP */
    SHORT(0)                                        /* checksum */
    SHORT(_start)                                   /* IP */
    SHORT(0)                                        /* CS */
    SHORT(0x1C)                                     /* relocation table */
    SHORT(0)                                        /* overlay */
    LONG(0)
  }

  .text 0 : AT(32)
  {
    *(.start)
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_size = SIZEOF(.text);
  __data_paragraph = __code_size / 16;

  .data 0 : AT(32 + __code_size)
  {
    /* Nothing lives at offset 0, so no object's address is a null pointer. */
    LONG(0) LONG(0) LONG(0) LONG(0)
    __init_array_start = .;
    KEEP(*(.init_array .init_array.* .ctors .ctors.*))
    __init_array_end = .;
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(16);
  }
  __data_size = SIZEOF(.data);
  __file_size = 32 + __code_size + __data_size;

  .bss __data_size (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    . = . + STACK_SIZE;
    __stack_top = .;
    __bss_end = .;
  }
  __pool_start = __bss_end;
  __extra_paragraphs = (0x10000 - __data_size) / 16;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }

  ASSERT(__code_size <= 0x10000, "the code outgrows its 64 KiB segment")
  /* The near memory pool a program needs at least (KORVO.EXE's folder queue); a program without
     one links with --defsym=__pool_least=0. */
  PROVIDE(__pool_least = 0x1000);
  ASSERT(__bss_end <= 0x10000 - __pool_least, "data, BSS and stack leave no room for the pool")
}
