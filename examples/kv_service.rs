//! A small key-value service: one `Store` trait with async methods, two
//! backends behind `Arc<dyn Store>`, a pool of worker threads that serve
//! requests from a channel, and client threads that check every answer.
//!
//! Run with `cargo run --example kv_service`. It needs nothing but `std`: the
//! executor is the `block_on` function below.

use std::collections::{BTreeMap, HashMap};
use std::fs::{File, OpenOptions};
use std::future::Future;
use std::io::{self, Read, Seek, SeekFrom, Write};
use std::path::{Path, PathBuf};
use std::pin::Pin;
use std::sync::mpsc;
use std::sync::{Arc, Mutex};
use std::task::{Context, Poll, Wake, Waker};
use std::thread;
use std::time::{Duration, Instant};

use tamblet::tamblet;

/// A map from string keys to byte values.
#[tamblet]
pub trait Store: Send + Sync {
    /// Name shown in the summary.
    fn name(&self) -> &'static str;

    async fn get(&self, key: &str) -> io::Result<Option<Vec<u8>>>;

    /// Stores `value` under `key`; returns the value it replaced.
    async fn put(&self, key: &str, value: Vec<u8>) -> io::Result<Option<Vec<u8>>>;

    /// Removes `key`; returns whether it was there.
    async fn delete(&self, key: &str) -> io::Result<bool>;

    /// Every entry whose key starts with `prefix`, sorted by key.
    async fn scan(&self, prefix: &str) -> io::Result<Vec<(String, Vec<u8>)>>;

    /// The number of entries. A default method: backends inherit it.
    async fn count(&self) -> io::Result<usize> {
        Ok(self.scan("").await?.len())
    }
}

// ---------------------------------------------------------------------------
// Backend 1: a hash map behind a mutex.

#[derive(Default)]
struct MemoryStore {
    map: Mutex<HashMap<String, Vec<u8>>>,
}

#[tamblet]
impl Store for MemoryStore {
    fn name(&self) -> &'static str {
        "memory"
    }

    async fn get(&self, key: &str) -> io::Result<Option<Vec<u8>>> {
        Ok(self.map.lock().unwrap().get(key).cloned())
    }

    async fn put(&self, key: &str, value: Vec<u8>) -> io::Result<Option<Vec<u8>>> {
        Ok(self.map.lock().unwrap().insert(key.to_string(), value))
    }

    async fn delete(&self, key: &str) -> io::Result<bool> {
        Ok(self.map.lock().unwrap().remove(key).is_some())
    }

    async fn scan(&self, prefix: &str) -> io::Result<Vec<(String, Vec<u8>)>> {
        let map = self.map.lock().unwrap();
        let mut entries: Vec<_> = map
            .iter()
            .filter(|(key, _)| key.starts_with(prefix))
            .map(|(key, value)| (key.clone(), value.clone()))
            .collect();
        entries.sort();
        Ok(entries)
    }
}

// ---------------------------------------------------------------------------
// Backend 2: an append-only log file with an in-memory index of where each
// key's latest value lies. Reopening the file replays the log.
//
// Record: tag (b'P' put, b'D' delete), key length (u32 LE), value length
// (u32 LE), key bytes, value bytes.

const PUT: u8 = b'P';
const DELETE: u8 = b'D';
const HEADER_LEN: u64 = 9;

struct LogStore {
    log: Mutex<Log>,
}

struct Log {
    file: File,
    end: u64,
    /// key -> (offset of the value in the file, value length)
    index: BTreeMap<String, (u64, u32)>,
}

impl LogStore {
    fn open(path: &Path) -> io::Result<LogStore> {
        let mut file = OpenOptions::new().read(true).append(true).create(true).open(path)?;
        let mut bytes = Vec::new();
        file.read_to_end(&mut bytes)?;
        let (index, end) = replay(&bytes);
        if end < bytes.len() as u64 {
            // A torn record at the tail (a crash mid-write): drop it so the
            // next append starts on a record boundary.
            file.set_len(end)?;
        }
        Ok(LogStore { log: Mutex::new(Log { file, end, index }) })
    }
}

/// Rebuilds the index from a log; returns it with the length of the log's
/// whole records.
fn replay(bytes: &[u8]) -> (BTreeMap<String, (u64, u32)>, u64) {
    let mut index = BTreeMap::new();
    let mut at = 0usize;
    while let Some(header) = bytes.get(at..at + HEADER_LEN as usize) {
        let key_len = u32::from_le_bytes(header[1..5].try_into().unwrap()) as usize;
        let value_len = u32::from_le_bytes(header[5..9].try_into().unwrap());
        let key_start = at + HEADER_LEN as usize;
        let value_start = key_start + key_len;
        let record_end = value_start + value_len as usize;
        let key = match bytes.get(key_start..value_start).map(std::str::from_utf8) {
            Some(Ok(key)) if record_end <= bytes.len() => key.to_string(),
            _ => break,
        };
        match header[0] {
            PUT => {
                index.insert(key, (value_start as u64, value_len));
            }
            DELETE => {
                index.remove(&key);
            }
            _ => break,
        }
        at = record_end;
    }
    (index, at as u64)
}

impl Log {
    /// Appends one record; returns where its value lies.
    fn append(&mut self, tag: u8, key: &str, value: &[u8]) -> io::Result<(u64, u32)> {
        let too_long = || io::Error::new(io::ErrorKind::InvalidInput, "record too long");
        let key_len = u32::try_from(key.len()).map_err(|_| too_long())?;
        let value_len = u32::try_from(value.len()).map_err(|_| too_long())?;
        let mut record = Vec::with_capacity(HEADER_LEN as usize + key.len() + value.len());
        record.push(tag);
        record.extend_from_slice(&key_len.to_le_bytes());
        record.extend_from_slice(&value_len.to_le_bytes());
        record.extend_from_slice(key.as_bytes());
        record.extend_from_slice(value);
        self.file.write_all(&record)?;
        let value_offset = self.end + HEADER_LEN + u64::from(key_len);
        self.end += record.len() as u64;
        Ok((value_offset, value_len))
    }

    fn read_value(&mut self, (offset, len): (u64, u32)) -> io::Result<Vec<u8>> {
        let mut value = vec![0; len as usize];
        self.file.seek(SeekFrom::Start(offset))?;
        self.file.read_exact(&mut value)?;
        Ok(value)
    }

    fn lookup(&mut self, key: &str) -> io::Result<Option<Vec<u8>>> {
        match self.index.get(key).copied() {
            Some(place) => self.read_value(place).map(Some),
            None => Ok(None),
        }
    }
}

#[tamblet]
impl Store for LogStore {
    fn name(&self) -> &'static str {
        "log file"
    }

    async fn get(&self, key: &str) -> io::Result<Option<Vec<u8>>> {
        self.log.lock().unwrap().lookup(key)
    }

    async fn put(&self, key: &str, value: Vec<u8>) -> io::Result<Option<Vec<u8>>> {
        // Give other tasks a turn, as a real disk would. The lock is taken
        // after the await: a std guard held across it would make the future
        // not `Send`, and the compiler would refuse this impl.
        yield_now().await;
        let mut log = self.log.lock().unwrap();
        let previous = log.lookup(key)?;
        let place = log.append(PUT, key, &value)?;
        log.index.insert(key.to_string(), place);
        Ok(previous)
    }

    async fn delete(&self, key: &str) -> io::Result<bool> {
        yield_now().await;
        let mut log = self.log.lock().unwrap();
        if !log.index.contains_key(key) {
            return Ok(false);
        }
        log.append(DELETE, key, &[])?;
        log.index.remove(key);
        Ok(true)
    }

    async fn scan(&self, prefix: &str) -> io::Result<Vec<(String, Vec<u8>)>> {
        let mut log = self.log.lock().unwrap();
        let places: Vec<(String, (u64, u32))> = log
            .index
            .range(prefix.to_string()..)
            .take_while(|(key, _)| key.starts_with(prefix))
            .map(|(key, place)| (key.clone(), *place))
            .collect();
        places
            .into_iter()
            .map(|(key, place)| Ok((key, log.read_value(place)?)))
            .collect()
    }

    async fn count(&self) -> io::Result<usize> {
        Ok(self.log.lock().unwrap().index.len())
    }
}

// ---------------------------------------------------------------------------
// The executor: runs one future on the current thread, sleeping until woken.

fn block_on<F: Future>(future: F) -> F::Output {
    struct Unpark(thread::Thread);
    impl Wake for Unpark {
        fn wake(self: Arc<Self>) {
            self.0.unpark();
        }
    }
    let waker = Waker::from(Arc::new(Unpark(thread::current())));
    let mut cx = Context::from_waker(&waker);
    let mut future = Box::pin(future);
    loop {
        match future.as_mut().poll(&mut cx) {
            Poll::Ready(value) => return value,
            Poll::Pending => thread::park(),
        }
    }
}

/// Returns `Pending` once, after waking its task.
fn yield_now() -> impl Future<Output = ()> {
    struct YieldNow(bool);
    impl Future for YieldNow {
        type Output = ();
        fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
            if self.0 {
                return Poll::Ready(());
            }
            self.0 = true;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    }
    YieldNow(false)
}

// ---------------------------------------------------------------------------
// The service: requests go through one channel to a pool of workers that
// share the store; each request carries the channel for its reply.

enum Request {
    Get(String),
    Put(String, Vec<u8>),
    Delete(String),
    Scan(String),
}

#[derive(Debug, PartialEq)]
enum Reply {
    Value(Option<Vec<u8>>),
    Replaced(Option<Vec<u8>>),
    Deleted(bool),
    Entries(Vec<(String, Vec<u8>)>),
}

struct Job {
    request: Request,
    reply: mpsc::Sender<io::Result<Reply>>,
}

async fn serve(store: &dyn Store, request: Request) -> io::Result<Reply> {
    Ok(match request {
        Request::Get(key) => Reply::Value(store.get(&key).await?),
        Request::Put(key, value) => Reply::Replaced(store.put(&key, value).await?),
        Request::Delete(key) => Reply::Deleted(store.delete(&key).await?),
        Request::Scan(prefix) => Reply::Entries(store.scan(&prefix).await?),
    })
}

const WORKERS: usize = 4;
const CLIENTS: usize = 6;
const REQUESTS_PER_CLIENT: usize = 500;
const KEYS_PER_CLIENT: u64 = 40;

#[derive(Default)]
struct Tally {
    gets: usize,
    puts: usize,
    deletes: usize,
    scans: usize,
}

/// One client: a deterministic mix of requests on keys that only it uses, so
/// it can predict every reply from its own model of its part of the store.
/// Returns its tally and its model.
fn run_client(
    id: usize,
    jobs: mpsc::Sender<Job>,
) -> Result<(Tally, BTreeMap<String, Vec<u8>>), String> {
    let prefix = format!("client{id}/");
    let mut model = BTreeMap::new();
    let mut tally = Tally::default();
    let mut rng = 0x9e37_79b9_7f4a_7c15_u64 ^ (id as u64 + 1);
    let (reply_to, replies) = mpsc::channel();
    for n in 0..REQUESTS_PER_CLIENT {
        rng ^= rng << 13;
        rng ^= rng >> 7;
        rng ^= rng << 17;
        let key = format!("{prefix}{:02}", rng % KEYS_PER_CLIENT);
        let (request, expected) = match (rng >> 32) % 10 {
            0..=3 => {
                tally.gets += 1;
                (Request::Get(key.clone()), Reply::Value(model.get(&key).cloned()))
            }
            4..=6 => {
                tally.puts += 1;
                let value = format!("{id}:{n}").into_bytes();
                let replaced = model.insert(key.clone(), value.clone());
                (Request::Put(key, value), Reply::Replaced(replaced))
            }
            7..=8 => {
                tally.deletes += 1;
                (Request::Delete(key.clone()), Reply::Deleted(model.remove(&key).is_some()))
            }
            _ => {
                tally.scans += 1;
                let entries = model.iter().map(|(k, v)| (k.clone(), v.clone())).collect();
                (Request::Scan(prefix.clone()), Reply::Entries(entries))
            }
        };
        jobs.send(Job { request, reply: reply_to.clone() })
            .map_err(|_| "the workers stopped".to_string())?;
        let reply = replies
            .recv()
            .map_err(|_| "a worker dropped a request".to_string())?
            .map_err(|error| format!("client {id}, request {n}: {error}"))?;
        if reply != expected {
            return Err(format!(
                "client {id}, request {n}: expected {expected:?}, got {reply:?}"
            ));
        }
    }
    Ok((tally, model))
}

struct Summary {
    tally: Tally,
    model: BTreeMap<String, Vec<u8>>,
    served: Vec<usize>,
    elapsed: Duration,
}

fn run_service(store: Arc<dyn Store>) -> Result<Summary, String> {
    let started = Instant::now();
    let (jobs, queue) = mpsc::channel::<Job>();
    let queue = Arc::new(Mutex::new(queue));
    let workers: Vec<_> = (0..WORKERS)
        .map(|_| {
            let store = Arc::clone(&store);
            let queue = Arc::clone(&queue);
            thread::spawn(move || {
                let mut served = 0;
                loop {
                    // The guard is a temporary: the queue is unlocked again
                    // before the request is served.
                    let job = queue.lock().unwrap().recv();
                    let Job { request, reply } = match job {
                        Ok(job) => job,
                        Err(_) => break,
                    };
                    let result = block_on(serve(&*store, request));
                    served += 1;
                    // A client that gave up no longer listens; nothing to do.
                    let _ = reply.send(result);
                }
                served
            })
        })
        .collect();
    let clients: Vec<_> = (0..CLIENTS)
        .map(|id| {
            let jobs = jobs.clone();
            thread::spawn(move || run_client(id, jobs))
        })
        .collect();
    drop(jobs);

    let mut summary = Summary {
        tally: Tally::default(),
        model: BTreeMap::new(),
        served: Vec::new(),
        elapsed: Duration::ZERO,
    };
    let mut first_error = None;
    for client in clients {
        match client.join().map_err(|_| "a client panicked".to_string()).and_then(|r| r) {
            Ok((tally, model)) => {
                summary.tally.gets += tally.gets;
                summary.tally.puts += tally.puts;
                summary.tally.deletes += tally.deletes;
                summary.tally.scans += tally.scans;
                summary.model.extend(model);
            }
            Err(error) => {
                first_error.get_or_insert(error);
            }
        }
    }
    for worker in workers {
        summary.served.push(worker.join().map_err(|_| "a worker panicked".to_string())?);
    }
    summary.elapsed = started.elapsed();
    match first_error {
        Some(error) => Err(error),
        None => Ok(summary),
    }
}

/// Checks the whole store against the clients' models.
fn check_contents(store: &dyn Store, model: &BTreeMap<String, Vec<u8>>) -> Result<(), String> {
    let entries = block_on(store.scan("")).map_err(|error| error.to_string())?;
    let count = block_on(store.count()).map_err(|error| error.to_string())?;
    let expected: Vec<_> = model.iter().map(|(k, v)| (k.clone(), v.clone())).collect();
    if entries != expected || count != expected.len() {
        return Err(format!(
            "{}: the store holds {} entries ({count} counted), the clients expect {}",
            store.name(),
            entries.len(),
            expected.len()
        ));
    }
    Ok(())
}

fn report(store: &dyn Store, summary: &Summary) {
    let Tally { gets, puts, deletes, scans } = summary.tally;
    println!(
        "{:>8}: {} requests ({gets} get, {puts} put, {deletes} delete, {scans} scan) \
         from {CLIENTS} clients, served by {WORKERS} workers {:?} in {:.1} ms; {} keys",
        store.name(),
        gets + puts + deletes + scans,
        summary.served,
        summary.elapsed.as_secs_f64() * 1e3,
        summary.model.len(),
    );
}

fn temp_log_path() -> PathBuf {
    let nanos = std::time::SystemTime::now()
        .duration_since(std::time::UNIX_EPOCH)
        .map_or(0, |d| d.subsec_nanos());
    std::env::temp_dir().join(format!("kv_service-{}-{nanos}.log", std::process::id()))
}

fn run() -> Result<(), String> {
    // The memory backend, chosen as a `Box<dyn Store>` and shared as an `Arc`.
    let memory: Box<dyn Store> = Box::new(MemoryStore::default());
    let memory: Arc<dyn Store> = Arc::from(memory);
    let summary = run_service(Arc::clone(&memory))?;
    check_contents(&*memory, &summary.model)?;
    report(&*memory, &summary);

    // The log backend, then the same file opened again from scratch.
    let path = temp_log_path();
    let result = (|| -> Result<(), String> {
        let open = |path: &Path| LogStore::open(path).map_err(|e| format!("{}: {e}", path.display()));
        let log: Arc<dyn Store> = Arc::new(open(&path)?);
        let summary = run_service(Arc::clone(&log))?;
        check_contents(&*log, &summary.model)?;
        report(&*log, &summary);
        drop(log);

        let reopened = open(&path)?;
        check_contents(&reopened, &summary.model)?;
        drop(reopened);
        let file_len = |path: &Path| std::fs::metadata(path).map(|m| m.len()).map_err(|e| e.to_string());
        let bytes = file_len(&path)?;

        // A write cut short by a crash leaves half a record at the tail;
        // opening the log drops it and keeps every whole record.
        let mut file = OpenOptions::new().append(true).open(&path).map_err(|e| e.to_string())?;
        file.write_all(&[PUT, 200, 0]).map_err(|e| e.to_string())?;
        drop(file);
        let reopened = open(&path)?;
        check_contents(&reopened, &summary.model)?;
        if file_len(&path)? != bytes {
            return Err("the torn record was not cut off".to_string());
        }
        println!(
            "{:>8}: reopened {} ({bytes} bytes, then again after a torn write): all {} keys match",
            reopened.name(),
            path.display(),
            summary.model.len()
        );
        Ok(())
    })();
    let _ = std::fs::remove_file(&path);
    result
}

fn main() {
    match run() {
        Ok(()) => println!("kv_service: ok"),
        Err(error) => {
            eprintln!("kv_service: {error}");
            std::process::exit(1);
        }
    }
}
