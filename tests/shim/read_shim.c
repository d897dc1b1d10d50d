/* Loaded with LD_PRELOAD into a program under test, to make the reads of one file go
 * wrong at the system-call level, exactly where a test says. Only descriptors whose path
 * holds the text in ORVANTA_SHIM_MARK are touched; the other variables say how:
 *
 *   ORVANTA_SHIM_EIO_AT=N    once N bytes of the file have been delivered, read() fails
 *                            with EIO (a read that would pass N stops at N first)
 *   ORVANTA_SHIM_ONE_BYTE=1  read() delivers at most one byte per call
 *   ORVANTA_SHIM_HOOK_AT=N   once N bytes have been delivered, ORVANTA_SHIM_HOOK is done
 *                            to the file, once per process: "grow" appends bytes,
 *                            "shrink" truncates it to half its size, "retime" sets its
 *                            modification time back, as a writer we could not see would
 *   ORVANTA_SHIM_NO_LEASE=1  a read lease on the file is refused with EACCES, as it is
 *                            for a user who may not take one
 *
 * The variables are read at every call, so a program may change them as it goes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static ssize_t (*real_read)(int, void*, size_t);
static int (*real_fcntl)(int, int, ...);
static int hook_done;

static void* next(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == NULL) {
        static const char message[] = "read_shim: a wrapped function is missing\n";
        (void)!write(2, message, sizeof message - 1);
        abort();
    }
    return symbol;
}

__attribute__((constructor)) static void find_real_functions(void)
{
    real_read = (ssize_t(*)(int, void*, size_t))next("read");
    real_fcntl = (int (*)(int, int, ...))next("fcntl");
}

/* The path of fd, into path (empty when there is none). */
static int path_of(int fd, char* path, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, size - 1);
    if (length < 0)
        return 0;
    path[length] = '\0';
    return 1;
}

static int marked(int fd, char* path, size_t size)
{
    const char* mark = getenv("ORVANTA_SHIM_MARK");
    return mark != NULL && *mark != '\0' && path_of(fd, path, size) && strstr(path, mark) != NULL;
}

static long long setting(const char* name)
{
    const char* value = getenv(name);
    return value != NULL && *value != '\0' ? atoll(value) : -1;
}

static void run_hook(const char* path)
{
    const char* hook = getenv("ORVANTA_SHIM_HOOK");
    if (hook == NULL)
        return;
    if (strcmp(hook, "grow") == 0) {
        const int fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            (void)!write(fd, "grown", 5);
            close(fd);
        }
    } else if (strcmp(hook, "shrink") == 0) {
        struct stat info;
        if (stat(path, &info) == 0)
            (void)!truncate(path, info.st_size / 2);
    } else if (strcmp(hook, "retime") == 0) {
        const struct timespec long_ago[2] = {{1, 0}, {1, 0}};
        utimensat(AT_FDCWD, path, long_ago, 0);
    }
}

/* ORVANTA_SHIM_WAIT_FIFO=PATH: before the first read() of the marked file, the process
 * opens PATH for reading and reads it to its end, once per process. A test that opens
 * PATH for writing is let in once the program is inside that read, with the file open,
 * and holds it there, between opening and reading, until it closes PATH. */
static int gate_passed;

static void wait_at_gate(void)
{
    const char* gate = getenv("ORVANTA_SHIM_WAIT_FIFO");
    if (gate == NULL || *gate == '\0' || __atomic_exchange_n(&gate_passed, 1, __ATOMIC_SEQ_CST))
        return;
    const int saved = errno;
    int fd;
    do
        fd = open(gate, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        char sink[256];
        ssize_t got;
        do
            got = real_read(fd, sink, sizeof sink);
        while (got > 0 || (got < 0 && errno == EINTR));
        close(fd);
    }
    errno = saved;
}

ssize_t read(int fd, void* buffer, size_t count)
{
    char path[4096];
    if (!marked(fd, path, sizeof path))
        return real_read(fd, buffer, count);
    wait_at_gate();

    const off_t at = lseek(fd, 0, SEEK_CUR);
    const long long eio_at = setting("ORVANTA_SHIM_EIO_AT");
    if (eio_at >= 0 && at >= eio_at) {
        errno = EIO;
        return -1;
    }
    if (eio_at >= 0 && (long long)count > eio_at - at)
        count = (size_t)(eio_at - at);
    if (setting("ORVANTA_SHIM_ONE_BYTE") == 1 && count > 1)
        count = 1;

    const ssize_t got = real_read(fd, buffer, count);
    const long long hook_at = setting("ORVANTA_SHIM_HOOK_AT");
    if (got > 0 && hook_at >= 0 && at + got >= hook_at && !__atomic_exchange_n(&hook_done, 1, __ATOMIC_SEQ_CST)) {
        const int saved = errno;
        run_hook(path);
        errno = saved;
    }
    return got;
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size)
{
    (void)size;
    return read(fd, buffer, count);
}

/* Every fcntl command takes one argument or none; reading one word is how the C library
 * passes it on too. */
int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    char path[4096];
    if (command == F_SETLEASE && (long)argument == F_RDLCK && setting("ORVANTA_SHIM_NO_LEASE") == 1
        && marked(fd, path, sizeof path)) {
        errno = EACCES;
        return -1;
    }
    return real_fcntl(fd, command, argument);
}

/* The same function under the name programs built for large files call. */
int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));
