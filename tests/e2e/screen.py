"""Reads what is on the screen, pixel by pixel, through libX11 with ctypes,
as a screenshot tool would: the root window's contents as the X server
holds them."""

import ctypes
import ctypes.util


class _XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, up to the colour masks; the
    # function table that follows them is not used here.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


_ALL_PLANES = 0xFFFFFFFFFFFFFFFF
_Z_PIXMAP = 2


def _xlib():
    lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    display, xid = ctypes.c_void_p, ctypes.c_ulong
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XOpenDisplay.restype = display
    lib.XCloseDisplay.argtypes = [display]
    lib.XDefaultRootWindow.argtypes = [display]
    lib.XDefaultRootWindow.restype = xid
    lib.XGetImage.argtypes = [display, xid, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XFree.argtypes = [ctypes.c_void_p]
    return lib


class Picture:
    """A rectangle of the screen, taken at once; pixel() answers in screen
    coordinates with (red, green, blue)."""

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height
        lib = _xlib()
        display = lib.XOpenDisplay(None)
        if not display:
            raise RuntimeError("cannot open the X display to read the screen")
        try:
            image = lib.XGetImage(display, lib.XDefaultRootWindow(display), x, y, width, height,
                                  _ALL_PLANES, _Z_PIXMAP)
            if not image:
                raise RuntimeError(f"XGetImage failed for {width}x{height}+{x}+{y}")
            try:
                self._read(image.contents)
            finally:
                lib.XFree(image.contents.data)
                lib.XFree(image)
        finally:
            lib.XCloseDisplay(display)

    def _read(self, image):
        if image.bits_per_pixel != 32 or image.byte_order != 0:
            raise RuntimeError(f"unexpected screen format: {image.bits_per_pixel} bits per "
                               f"pixel, byte order {image.byte_order}")
        self._stride = image.bytes_per_line
        self._bytes = ctypes.string_at(image.data, self._stride * image.height)

    def pixel(self, x, y):
        offset = (y - self.y) * self._stride + (x - self.x) * 4
        blue, green, red = self._bytes[offset], self._bytes[offset + 1], self._bytes[offset + 2]
        return red, green, blue
