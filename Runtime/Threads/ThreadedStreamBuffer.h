// ThreadedStreamBuffer: a byte stream written by one thread and read by another without locks
// (the render command stream, the batch-delete work queue). The same class also serves as a
// single-thread growable recording buffer and as a reader over a finished block.
//
// Both sides place every item at the same offsets: an item that does not fit before the end of
// the ring wraps to offset 0 on both sides, so the reader must ask for exactly the same sequence
// of sizes and alignments as the writer wrote. Writes become visible to the reader only when the
// writer publishes them (WriteSubmitData); space becomes free for the writer only when the
// reader publishes what it has consumed (ReadReleaseData).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicOps.h"

class Semaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0, // ring shared by one writer thread and one reader thread
        kModeReadOnly = 1, // reads an existing block of known size
        kModeGrowable = 2, // one thread writes; the buffer grows when full
    };

    typedef uint32_t size_type;

    // Wait hooks; absent unless set. The blocking notices are called with true just before a
    // side blocks and with false after it wakes. The idle function runs while the reader spins
    // and returns true when it did work. The reader callback runs on every spin and around a block.
    typedef void (*BlockingNotice)(bool blocking);
    typedef bool (*ReaderIdleFunction)();
    typedef void (*ReaderCallback)(ThreadedStreamBuffer* buffer);

    static constexpr size_type kMaxInPlaceUnbounded = 2147483647u;
    static constexpr size_type kBufferAlignment = 64;
    static constexpr int kSpinTriesBeforeBlocking = 10000;

    explicit ThreadedStreamBuffer(MemLabelId label);
    ThreadedStreamBuffer(Mode mode, size_type size, MemLabelId label);
    // A read-only view of an existing block (not owned).
    ThreadedStreamBuffer(const void* block, size_type size);
    virtual ~ThreadedStreamBuffer();

    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    // (Re)starts the buffer in a mode; a size above 0 (re)allocates the buffer.
    void Create(Mode mode, size_type size);
    virtual void WakeReader() { SignalReader(); }
    virtual void ResetState();

    // Growable recording reuse: the writer starts again at 0.
    void Rewind();

    Mode GetMode() const { return m_Mode; }
    size_type GetMaxInPlaceSize() const { return m_MaxInPlaceSize; }
    // The write position in growable mode, the buffer size otherwise.
    size_type GetCurrentSize() const { return m_Mode == kModeGrowable ? m_Writer.position : m_Reader.bufferSize; }
    // The reader's buffer.
    const char* GetBuffer() const { return m_Reader.buffer; }
    size_type GetWritePosition() const { return m_Writer.position; }
    size_type GetReadPosition() const { return m_Reader.position; }

    void SetReaderBlockingNotice(BlockingNotice notice) { m_ReaderBlockingNotice = notice; }
    void SetWriterBlockingNotice(BlockingNotice notice) { m_WriterBlockingNotice = notice; }
    void SetReaderIdleFunction(ReaderIdleFunction idle) { m_ReaderIdle = idle; }
    void SetReaderCallback(ReaderCallback callback) { AtomicStoreRelease(&m_ReaderCallback, callback); }

    // ---- Writer side ----

    // Reserves size bytes at the write position aligned to align (at least 4) and returns
    // where to write them; null only when the item can never fit (larger than the ring).
    void* GetWriteDataPointer(size_type size, size_type align)
    {
        size_type start = AlignUp(m_Writer.position, align);
        size_type end = start + size;
        if (end > m_Writer.limit || end < start)
        {
            if (!HandleWriteOverflow(start, end))
                return nullptr;
        }
        m_Writer.position = end;
        return m_Writer.buffer + start;
    }

    template <typename T>
    void WriteValueType(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "stream values are copied bytewise");
        void* p = GetWriteDataPointer(sizeof(T), alignof(T));
        if (p != nullptr)
            memcpy(p, &value, sizeof(T));
    }

    // Makes everything written so far visible to the reader and wakes it if it waits.
    void WriteSubmitData()
    {
        AtomicStore(&m_PublishedWrite, m_Writer.lapBase + m_Writer.position);
        if (AtomicLoad(&m_Writer.readerWaiting) != 0)
            SignalReader();
    }

    // For blocks larger than the maximum in-place size: a 32-bit size header, then chunks of at
    // most chunkSize bytes, each published as soon as it is copied.
    void WriteChunked(const void* source, size_type size, size_type alignment, size_type chunkSize);

    // ---- Reader side ----

    // The counterpart of GetWriteDataPointer; null only when the data can never arrive (past the
    // end of a read-only or growable buffer, or larger than the ring).
    const void* GetReadDataPointer(size_type size, size_type align)
    {
        size_type start = AlignUp(m_Reader.position, align);
        size_type end = start + size;
        if (end > m_Reader.limit || end < start)
        {
            if (!HandleReadOverflow(start, end))
                return nullptr;
        }
        m_Reader.position = end;
        return m_Reader.buffer + start;
    }

    template <typename T>
    T ReadValueType()
    {
        static_assert(std::is_trivially_copyable<T>::value, "stream values are copied bytewise");
        T value{};
        const void* p = GetReadDataPointer(sizeof(T), alignof(T));
        if (p != nullptr)
            memcpy(&value, p, sizeof(T));
        return value;
    }

    // Hands the bytes read so far back to the writer and wakes it if it waits.
    void ReadReleaseData()
    {
        AtomicStore(&m_PublishedRead, m_Reader.lapBase + m_Reader.position);
        if (AtomicLoad(&m_Reader.writerWaiting) != 0)
            SignalWriter();
    }

    // Reads what WriteChunked wrote (the caller knows the size); a null destination skips it.
    void ReadChunked(void* destination, size_type size, size_type alignment, size_type chunkSize);

    // ---- Wake-ups ----
    void SignalReader();
    void SignalWriter();
    // Whether the reader has announced that it waits for data.
    bool IsReaderWaiting() const { return AtomicLoad(&m_Writer.readerWaiting) != 0; }

protected:
    // Given a requested range, returns the range to use (wrapped, grown or waited for).
    // False when the range can never be served.
    virtual bool HandleReadOverflow(size_type& start, size_type& end);
    virtual bool HandleWriteOverflow(size_type& start, size_type& end);

private:
    static size_type AlignUp(size_type position, size_type align)
    {
        const size_type a = align < 4 ? 4 : align;
        return (position + a - 1) & ~(a - 1);
    }

    size_type ComputeWriteLimit(size_type publishedRead) const;
    size_type ComputeReadLimit(size_type publishedWrite) const;
    void ReleaseBuffer();
    void ReleaseSemaphores();
    bool Grow(size_type required);

    // Shared header.
    Mode m_Mode;
    size_type m_MaxInPlaceSize;
    char* m_Buffer;
    bool m_OwnsBuffer;
    MemLabelId m_Label;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;

    // Published running byte counts (lap base + position); compared by signed difference.
    alignas(64) size_type m_PublishedRead;
    alignas(64) size_type m_PublishedWrite;

    struct alignas(64) ReaderState
    {
        char* buffer;
        size_type position;
        size_type limit;
        size_type bufferSize;
        size_type lapBase;
        int32_t writerWaiting; // set by the writer, cleared by whoever wakes it
    } m_Reader;

    struct alignas(64) WriterState
    {
        char* buffer;
        size_type position;
        size_type limit;
        size_type bufferSize;
        size_type lapBase;
        int32_t readerWaiting; // set by the reader, cleared by whoever wakes it
    } m_Writer;

    alignas(64) BlockingNotice m_ReaderBlockingNotice;
    BlockingNotice m_WriterBlockingNotice;
    ReaderIdleFunction m_ReaderIdle;
    ReaderCallback m_ReaderCallback;
};
