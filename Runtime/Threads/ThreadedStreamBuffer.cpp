#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <sched.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
inline int32_t SignedDifference(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

inline uint32_t ClampToSize(int32_t value, uint32_t size)
{
    if (value < 0)
        return 0;
    return static_cast<uint32_t>(value) > size ? size : static_cast<uint32_t>(value);
}

// The spin loops count tries from 0 while count / 16 stays at most 624.
inline bool MaySpinMore(int tries)
{
    return tries / 16 <= 624;
}
} // namespace

void* ThreadedStreamBuffer::operator new(size_t size)
{
    return DAVOR_MALLOC_ALIGNED(kMemThread, size, kBufferAlignment);
}

void ThreadedStreamBuffer::operator delete(void* p)
{
    DAVOR_FREE(kMemThread, p);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label)
    : m_Buffer(nullptr)
    , m_OwnsBuffer(false)
    , m_Label(label)
    , m_WriterSemaphore(nullptr)
    , m_ReaderSemaphore(nullptr)
{
    ResetState();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_type size, MemLabelId label)
    : ThreadedStreamBuffer(label)
{
    Create(mode, size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* block, size_type size)
    : ThreadedStreamBuffer(kMemThread)
{
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<char*>(const_cast<void*>(block));
    m_OwnsBuffer = false;
    m_Reader.buffer = m_Buffer;
    m_Reader.limit = size;
    m_Reader.bufferSize = size;
    m_PublishedWrite = size;
    m_MaxInPlaceSize = kMaxInPlaceUnbounded;
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    ReleaseBuffer();
    ReleaseSemaphores();
}

void ThreadedStreamBuffer::ReleaseBuffer()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        DAVOR_FREE(m_Label, m_Buffer);
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
}

void ThreadedStreamBuffer::ReleaseSemaphores()
{
    DAVOR_DELETE(m_WriterSemaphore, kMemThread);
    DAVOR_DELETE(m_ReaderSemaphore, kMemThread);
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
}

void ThreadedStreamBuffer::ResetState()
{
    // Drops any buffer and semaphores still held so that a reset never leaks them.
    ReleaseBuffer();
    ReleaseSemaphores();
    m_Mode = kModeReadOnly;
    m_MaxInPlaceSize = 0;
    m_PublishedRead = 0;
    m_PublishedWrite = 0;
    m_Reader = ReaderState{};
    m_Writer = WriterState{};
    m_ReaderBlockingNotice = nullptr;
    m_WriterBlockingNotice = nullptr;
    m_ReaderIdle = nullptr;
    m_ReaderCallback = nullptr;
}

void ThreadedStreamBuffer::Create(Mode mode, size_type size)
{
    m_Mode = mode;
    m_PublishedRead = 0;
    m_PublishedWrite = 0;
    m_Reader.position = m_Reader.limit = m_Reader.lapBase = 0;
    m_Writer.position = m_Writer.limit = m_Writer.lapBase = 0;
    m_Reader.writerWaiting = 0;
    m_Writer.readerWaiting = 0;

    if (size > 0)
    {
        char* fresh = static_cast<char*>(m_OwnsBuffer ? DAVOR_REALLOC_ALIGNED(m_Label, m_Buffer, size, kBufferAlignment)
                                                      : DAVOR_MALLOC_ALIGNED(m_Label, size, kBufferAlignment));
        m_Buffer = fresh;
        m_OwnsBuffer = true;
    }
    m_Reader.buffer = m_Buffer;
    m_Writer.buffer = m_Buffer;
    m_Reader.bufferSize = size;
    m_Writer.bufferSize = size;
    m_Writer.limit = size;

    if (mode == kModeThreaded)
    {
        if (m_WriterSemaphore == nullptr)
            m_WriterSemaphore = DAVOR_NEW(Semaphore, kMemThread)();
        if (m_ReaderSemaphore == nullptr)
            m_ReaderSemaphore = DAVOR_NEW(Semaphore, kMemThread)();
        m_MaxInPlaceSize = size / 2;
    }
    else
    {
        m_MaxInPlaceSize = kMaxInPlaceUnbounded;
    }
}

void ThreadedStreamBuffer::Rewind()
{
    m_Writer.position = 0;
    AtomicStore(&m_PublishedWrite, 0u);
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ComputeWriteLimit(size_type publishedRead) const
{
    return ClampToSize(SignedDifference(publishedRead + m_Reader.bufferSize, m_Writer.lapBase), m_Writer.bufferSize);
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ComputeReadLimit(size_type publishedWrite) const
{
    return ClampToSize(SignedDifference(publishedWrite, m_Reader.lapBase), m_Reader.bufferSize);
}

bool ThreadedStreamBuffer::Grow(size_type required)
{
    size_type newSize = m_Writer.bufferSize * 2;
    if (newSize < required)
        newSize = required;
    if (newSize < 4096)
        newSize = 4096;
    char* fresh = static_cast<char*>(m_OwnsBuffer ? DAVOR_REALLOC_ALIGNED(m_Label, m_Buffer, newSize, kBufferAlignment)
                                                  : DAVOR_MALLOC_ALIGNED(m_Label, newSize, kBufferAlignment));
    if (fresh == nullptr)
        return false;
    m_Buffer = fresh;
    m_OwnsBuffer = true;
    m_Reader.buffer = m_Writer.buffer = fresh;
    m_Reader.bufferSize = m_Writer.bufferSize = newSize;
    m_Writer.limit = newSize;
    return true;
}

bool ThreadedStreamBuffer::HandleWriteOverflow(size_type& start, size_type& end)
{
    if (end < start)
    {
        ErrorString("ThreadedStreamBuffer: item size overflows the stream position");
        return false;
    }
    if (m_Mode == kModeGrowable)
        return Grow(end);

    if (m_Mode != kModeThreaded || end - start > m_Writer.bufferSize)
    {
        ErrorString("ThreadedStreamBuffer: write does not fit the buffer");
        return false;
    }

    if (end > m_Writer.bufferSize)
    {
        end -= start;
        start = 0;
        m_Writer.position = 0;
        m_Writer.lapBase += m_Writer.bufferSize;
    }

    size_type seenRead = AtomicLoadAcquire(&m_PublishedRead);
    m_Writer.limit = ComputeWriteLimit(seenRead);
    if (end <= m_Writer.limit)
        return true;

    for (int tries = 0; MaySpinMore(tries); ++tries)
    {
        seenRead = AtomicLoadAcquire(&m_PublishedRead);
        m_Writer.limit = ComputeWriteLimit(seenRead);
        if (end <= m_Writer.limit)
            return true;
    }

    // Everything before this item is complete: publish it, or a reader that has consumed all
    // that was published would wait for us while we wait for it.
    if (AtomicLoadRelaxed(&m_PublishedWrite) != m_Writer.lapBase + start)
        AtomicStore(&m_PublishedWrite, m_Writer.lapBase + start);

    while (end > m_Writer.limit)
    {
        // Announce the wait, then look again: a read published after our last look but before
        // the announcement would not wake us, so we wake ourselves. Both the announcement and the
        // publishing store are sequentially consistent so neither side can miss the other.
        AtomicStore(&m_Reader.writerWaiting, 1);
        if (AtomicLoad(&m_PublishedRead) != seenRead)
        {
            if (AtomicCompareExchange(&m_Reader.writerWaiting, 1, 0))
                m_WriterSemaphore->Signal();
        }
        // Never wait for each other: a reader waiting for data is woken first.
        SignalReader();
        if (m_WriterBlockingNotice)
            m_WriterBlockingNotice(true);
        m_WriterSemaphore->Wait();
        if (m_WriterBlockingNotice)
            m_WriterBlockingNotice(false);
        seenRead = AtomicLoadAcquire(&m_PublishedRead);
        m_Writer.limit = ComputeWriteLimit(seenRead);
    }
    return true;
}

bool ThreadedStreamBuffer::HandleReadOverflow(size_type& start, size_type& end)
{
    if (end < start)
    {
        ErrorString("ThreadedStreamBuffer: item size overflows the stream position");
        return false;
    }
    if (end - start > m_Reader.bufferSize)
    {
        ErrorString("ThreadedStreamBuffer: read does not fit the buffer");
        return false;
    }

    if (m_Mode != kModeThreaded)
    {
        // Nothing more will ever be written into a finished block or a recording read back on
        // its own thread: asking past its data is a caller error, not a wait.
        m_Reader.limit = ComputeReadLimit(AtomicLoadAcquire(&m_PublishedWrite));
        if (m_Mode == kModeGrowable)
            m_Reader.buffer = m_Writer.buffer;
        if (end <= m_Reader.limit)
            return true;
        ErrorString("ThreadedStreamBuffer: read past the end of the stream data");
        return false;
    }

    if (end > m_Reader.bufferSize)
    {
        end -= start;
        start = 0;
        m_Reader.position = 0;
        m_Reader.lapBase += m_Reader.bufferSize;
    }

    size_type seenWrite = AtomicLoadAcquire(&m_PublishedWrite);
    m_Reader.limit = ComputeReadLimit(seenWrite);
    int tries = 0;
    while (end > m_Reader.limit)
    {
        ReaderCallback callback = AtomicLoadAcquire(&m_ReaderCallback);
        if (callback)
            callback(this);
        if (m_ReaderIdle)
        {
            if (m_ReaderIdle())
                tries = 0;
            else
                sched_yield();
        }

        if (MaySpinMore(tries))
        {
            ++tries;
        }
        else
        {
            // Same announcement and re-check as the writer's, mirrored.
            AtomicStore(&m_Writer.readerWaiting, 1);
            if (AtomicLoad(&m_PublishedWrite) != seenWrite)
            {
                if (AtomicCompareExchange(&m_Writer.readerWaiting, 1, 0))
                    m_ReaderSemaphore->Signal();
            }
            SignalWriter();
            if (m_ReaderBlockingNotice)
                m_ReaderBlockingNotice(true);
            callback = AtomicLoadAcquire(&m_ReaderCallback);
            if (callback)
                callback(this);
            m_ReaderSemaphore->Wait();
            callback = AtomicLoadAcquire(&m_ReaderCallback);
            if (callback)
                callback(this);
            if (m_ReaderBlockingNotice)
                m_ReaderBlockingNotice(false);
        }

        seenWrite = AtomicLoadAcquire(&m_PublishedWrite);
        m_Reader.limit = ComputeReadLimit(seenWrite);
    }
    return true;
}

void ThreadedStreamBuffer::SignalReader()
{
    if (AtomicLoad(&m_Writer.readerWaiting) == 1 && AtomicCompareExchange(&m_Writer.readerWaiting, 1, 0))
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::SignalWriter()
{
    if (AtomicLoad(&m_Reader.writerWaiting) == 1 && AtomicCompareExchange(&m_Reader.writerWaiting, 1, 0))
        m_WriterSemaphore->Signal();
}

void ThreadedStreamBuffer::WriteChunked(const void* source, size_type size, size_type alignment, size_type chunkSize)
{
    WriteValueType<uint32_t>(size);
    const size_type granule = alignment > 4 ? alignment : 4;
    const char* src = static_cast<const char*>(source);
    size_type remaining = size;
    while (remaining > 0)
    {
        const size_type length = remaining < chunkSize ? remaining : chunkSize;
        const size_type padded = (length + granule - 1) & ~(granule - 1);
        void* dst = GetWriteDataPointer(padded, alignment > 4 ? alignment : 4);
        if (dst == nullptr)
            return;
        memcpy(dst, src, length);
        WriteSubmitData();
        src += length;
        remaining -= length;
    }
    WriteSubmitData();
}

void ThreadedStreamBuffer::ReadChunked(void* destination, size_type size, size_type alignment, size_type chunkSize)
{
    GetReadDataPointer(sizeof(uint32_t), alignof(uint32_t));
    const size_type granule = alignment > 4 ? alignment : 4;
    char* dst = static_cast<char*>(destination);
    size_type remaining = size;
    while (remaining > 0)
    {
        const size_type length = remaining < chunkSize ? remaining : chunkSize;
        const size_type padded = (length + granule - 1) & ~(granule - 1);
        const void* src = GetReadDataPointer(padded, alignment > 4 ? alignment : 4);
        if (src == nullptr)
            return;
        if (dst != nullptr)
        {
            memcpy(dst, src, length);
            dst += length;
        }
        ReadReleaseData();
        remaining -= length;
    }
    ReadReleaseData();
}
