// The Linux shell arrives with the spine.
