/* A host written in C: it sees only the public header and links the shared library. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <rtffilter/rtffilter.h>

/* Imports the RTF file named by its one argument and checks each step through the C interface,
   returning 2 for a wrong argument count or a file that can't be opened, 1 for a failed check and
   0 otherwise. */
int main(int argc, char **argv) {
    FilterInfoRec info;
    ImportIoRec io;
    int fd;
    int16_t result;
    uint64_t size;
    const unsigned char *doc;

    if (argc != 2) return 2;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    GetFilterInfo(&info);
    if (info.size != 56 || info.importVersion != RTF_HOST_FORMAT_VERSION) {
        fprintf(stderr, "GetFilterInfo: size %u version %u\n", info.size, info.importVersion);
        return 1;
    }

    fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 2;
    memset(&io, 0, sizeof io);
    io.version = RTF_HOST_FORMAT_VERSION;
    result = VA_Vovuri(NULL, RtfFileFromDescriptor(fd), NULL, &io, NULL, 0);
    /* Closed before the result is checked, so the failure path releases the descriptor too. */
    close(fd);
    if (result != RTF_SUCCESS || io.output == NULL) {
        fprintf(stderr, "VA_Vovuri: %d\n", result);
        return 1;
    }
    size = RtfGlobalSize(io.output);
    doc = (const unsigned char *)RtfGlobalLock(io.output);
    /* The length test comes first so a short block is never indexed; 1800 is 0x0708, so the bytes
       must be 0x08, then 0x07. */
    if (size < 14 || doc[0] != (1800 & 0xFF) || doc[1] != (1800 >> 8)) {
        fprintf(stderr, "bad host document of %lu bytes\n", (unsigned long)size);
        return 1;
    }
    RtfGlobalUnlock(io.output);
    RtfGlobalFree(io.output);
    /* Counted only after the output is freed. */
    if (RtfGlobalLiveBlocks() != 0) {
        fprintf(stderr, "blocks left alive\n");
        return 1;
    }
    printf("imported %s: host document of %lu bytes\n", argv[1], (unsigned long)size);
    return 0;
}
