trait Alias = Send + Sync;
